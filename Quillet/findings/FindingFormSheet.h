#pragma once

#include "design/PaperSurface.h"

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/StudyFrame.h>

#include <QDialog>

#include <functional>

class BrevaneButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class SegmentedControl;

// The "New Finding" sheet: a title, the claim, the research question it helps answer (or none: cross-cutting) and
// a status. It stores nothing: "Create Finding" hands the trimmed texts to the caller once and closes, whatever the
// caller did with them. A blank title cannot be created.
class FindingFormSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    using SaveFunction = std::function<void(const QString &title, const QString &claim,
                                            const std::optional<QUuid> &researchQuestionId, Finding::Status status)>;

    FindingFormSheet(const StudyFrame &studyFrame, const QList<ResearchQuestion> &researchQuestions,
                     SaveFunction onSave, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *claimEditor() const { return m_claim; }
    QComboBox *questionMenu() const { return m_questionMenu; }
    SegmentedControl *statusControl() const { return m_status; }
    BrevaneButton *createButton() const { return m_create; }
    BrevaneButton *cancelButton() const { return m_cancel; }

    void create();

private:
    SaveFunction m_onSave;
    QLineEdit *m_title;
    QPlainTextEdit *m_claim;
    QComboBox *m_questionMenu;
    SegmentedControl *m_status;
    BrevaneButton *m_create;
    BrevaneButton *m_cancel;
};
