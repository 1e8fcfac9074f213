#pragma once

#include "design/PaperSurface.h"

#include <BrevaneModel/StudyFrame.h>

#include <QDialog>

#include <functional>

class BrevaneButton;
class QPlainTextEdit;

// The sheet in which the study frame is edited. It knows nothing of the store: saving is the callback's,
// and the sheet closes only when the callback reports success.
class StudyFrameEditorSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    StudyFrameEditorSheet(const StudyFrame &frame, std::function<bool(const StudyFrame &)> onSave,
                          QWidget *parent = nullptr);

    QPlainTextEdit *researchQuestionEditor() const { return m_researchQuestion; }
    QPlainTextEdit *scopeEditor() const { return m_scope; }
    QPlainTextEdit *workingLensEditor() const { return m_workingLens; }
    BrevaneButton *saveButton() const { return m_saveButton; }
    BrevaneButton *cancelButton() const { return m_cancelButton; }
    // The frame exactly as typed; the window trims when it stores.
    StudyFrame typedFrame() const;

    void save();

private:
    QPlainTextEdit *addField(const QString &label, const QString &prompt, const QString &text, int minimumHeight,
                             class QVBoxLayout *layout);

    std::function<bool(const StudyFrame &)> m_onSave;
    QPlainTextEdit *m_researchQuestion;
    QPlainTextEdit *m_scope;
    QPlainTextEdit *m_workingLens;
    BrevaneButton *m_saveButton;
    BrevaneButton *m_cancelButton;
};
