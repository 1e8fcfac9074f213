#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class QAbstractButton;
class QLabel;
class SuggestionState;
class TranscriptEditorState;
class TranscriptListView;

// The actions floating over the transcript's rows: Edit, Code, Code Selection and Suggest on the hovered or focus
// line, or the passage's count, Code and Suggest when several lines are selected. refresh() places them on their
// row after every change of selection, hover, coding or scroll.
class TranscriptLineActions : public QObject
{
    Q_OBJECT

public:
    TranscriptLineActions(TranscriptEditorState &state, TranscriptListView &list);

    QWidget *lineStrip() const { return m_lineActions; }
    void setSuggestions(SuggestionState *suggestions) { m_suggestions = suggestions; }
    void refresh();

private:
    TranscriptEditorState &m_state;
    TranscriptListView &m_list;
    QPointer<SuggestionState> m_suggestions;
    QWidget *m_lineActions = nullptr;
    QWidget *m_passageActions = nullptr;
    QLabel *m_passageCount = nullptr;
    QList<QWidget *> m_codeControls;
    QAbstractButton *m_suggestLine = nullptr;
    QWidget *m_suggestLineSpinner = nullptr;
    QAbstractButton *m_suggestPassage = nullptr;
    QWidget *m_suggestPassageSpinner = nullptr;
    // The line the strip acts on.
    std::optional<QUuid> m_editorLine;
};
