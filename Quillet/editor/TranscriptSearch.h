#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class TranscriptEditorState;

// The find bar of the open transcript: the visible lines containing the term, the current match, and stepping
// through them with wrap-around. Each step selects the match alone and asks the list to bring it into view.
class TranscriptSearch
{
public:
    explicit TranscriptSearch(TranscriptEditorState &state);

    bool isActive() const { return m_active; }
    const QString &query() const { return m_query; }
    const QList<QUuid> &matchIds() const { return m_matchIds; }
    qsizetype cursor() const { return m_cursor; }
    // The trimmed query while the bar is open and not blank: what the lines mark.
    std::optional<QString> activeTerm() const;
    // "3/12", empty for a blank query, "No matches" otherwise.
    QString status() const;

    void open();
    void close();
    void setQuery(const QString &query);
    void goToAdjacentMatch(bool forward);
    // The visible lines changed (the speaker filter): search them again.
    void visibleLinesChanged();

private:
    void recompute();
    void focusCurrent();

    TranscriptEditorState &m_state;
    bool m_active = false;
    QString m_query;
    QList<QUuid> m_matchIds;
    qsizetype m_cursor = 0;
};
