#pragma once

#include "design/PaperSurface.h"

#include <QDialog>

#include <functional>

class BrevaneButton;
class QPlainTextEdit;

// The sheet in which a new research question is written, with an optional focus for the reading. It hands the
// trimmed texts to its caller once and closes; it never touches the store.
class ResearchQuestionFormSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    explicit ResearchQuestionFormSheet(std::function<void(const QString &question, const QString &focus)> onSave,
                                       QWidget *parent = nullptr);

    QPlainTextEdit *questionEditor() const { return m_question; }
    QPlainTextEdit *focusEditor() const { return m_focus; }
    BrevaneButton *createButton() const { return m_create; }
    BrevaneButton *cancelButton() const { return m_cancel; }

    bool canCreate() const;
    // "Create Question": does nothing while the question is blank.
    void create();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QString &, const QString &)> m_onSave;
    QPlainTextEdit *m_question;
    QPlainTextEdit *m_focus;
    BrevaneButton *m_create;
    BrevaneButton *m_cancel;
    bool m_isCreated = false;
};
