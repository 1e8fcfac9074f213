#pragma once

#include "EditorViewSupport.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TranscriptEditorState;

// The find bar over the transcript: the query field, "3/12", the steps to the previous and next match and Close.
// Its step shortcuts work anywhere inside `shortcutScope`; it shows what the state's search holds on refresh().
class TranscriptSearchBar : public EditorViewSupport::BarWidget
{
    Q_OBJECT

public:
    TranscriptSearchBar(TranscriptEditorState &state, QWidget *shortcutScope);
    ~TranscriptSearchBar() override;

    QLineEdit *field() const { return m_field; }
    // Opens the search and puts the keyboard in the field with the query selected.
    void openAndFocus();
    void refresh();

signals:
    // Escape in the field closed the search: the keyboard goes back to the transcript.
    void closedFromKeyboard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *stepButton(const QString &arrow, const QKeySequence &shortcut, const QString &help, bool forward);

    TranscriptEditorState &m_state;
    QWidget *m_shortcutScope;
    QLineEdit *m_field = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_previousMatch = nullptr;
    QToolButton *m_nextMatch = nullptr;
};
