#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class TranscriptEditorState;
class TranscriptListView;

// A line's text editor, laid over the line's text in the list: the field with Save and Cancel. It holds the draft of
// the line being edited, hands every keystroke to the state and follows its row as the list scrolls.
class LineTextEditor : public QWidget
{
    Q_OBJECT

public:
    LineTextEditor(TranscriptEditorState &state, TranscriptListView &list);

    QPlainTextEdit *field() const { return m_textEditor; }
    void refresh();

private:
    void hideKeepingTheKeyboard();

    TranscriptEditorState &m_state;
    TranscriptListView &m_list;
    QPlainTextEdit *m_textEditor = nullptr;
    // The line whose draft the field holds.
    std::optional<QUuid> m_textEditorLine;
};
