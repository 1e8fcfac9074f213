/*
 * Searches the visible lines for the trimmed query and holds the identifiers of the matching ones
 * with a cursor into them. Opening, a new query or changed visible lines all lead to recompute(),
 * which starts again at the first match and selects it through the editor state. The signals are
 * emitted on the state after that, so listeners read finished results.
 */
#include "TranscriptSearch.h"

#include "TranscriptEditorState.h"
#include "TranscriptLineText.h"

#include <QCoreApplication>

TranscriptSearch::TranscriptSearch(TranscriptEditorState &state)
    : m_state(state)
{ }

std::optional<QString> TranscriptSearch::activeTerm() const
{
    const QString term = m_query.trimmed();
    if (!m_active || term.isEmpty())
        return std::nullopt;
    return term;
}

QString TranscriptSearch::status() const
{
    if (m_query.trimmed().isEmpty())
        return {};
    if (m_matchIds.isEmpty())
        return QCoreApplication::translate("TranscriptEditor", "No matches");
    // The cursor counts from zero, so the first of 12 matches reads "1/12".
    return QStringLiteral("%1/%2").arg(m_cursor + 1).arg(m_matchIds.size());
}

void TranscriptSearch::open()
{
    m_active = true;
    recompute();
    emit m_state.presentationChanged();
    emit m_state.linesReset();
}

void TranscriptSearch::close()
{
    m_active = false;
    m_state.setSearchFieldFocused(false);
    m_query.clear();
    m_matchIds.clear();
    m_cursor = 0;
    emit m_state.presentationChanged();
    emit m_state.linesReset();
}

void TranscriptSearch::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    // While closed, the query is only stored; open() runs the search for it.
    if (!m_active)
        return;
    recompute();
    emit m_state.presentationChanged();
    emit m_state.linesReset();
}

void TranscriptSearch::visibleLinesChanged()
{
    if (!m_active)
        return;
    recompute();
    emit m_state.presentationChanged();
}

void TranscriptSearch::recompute()
{
    m_matchIds.clear();
    m_cursor = 0;
    const QString term = m_query.trimmed();
    // A blank query leaves no matches and does not touch the current selection.
    if (term.isEmpty())
        return;
    for (const Segment &line : m_state.visibleSegments()) {
        if (!TranscriptLineText::searchHits(line.text, term).isEmpty())
            m_matchIds.append(line.id);
    }
    focusCurrent();
}

void TranscriptSearch::goToAdjacentMatch(bool forward)
{
    const qsizetype count = m_matchIds.size();
    if (count == 0)
        return;
    // Adding count before the step back keeps the remainder from going negative: with 3 matches,
    // back from 0 gives (0 + 2) % 3 = 2.
    m_cursor = forward ? (m_cursor + 1) % count : (m_cursor + count - 1) % count;
    focusCurrent();
    emit m_state.presentationChanged();
}

void TranscriptSearch::focusCurrent()
{
    if (m_cursor < 0 || m_cursor >= m_matchIds.size())
        return;
    const QUuid id = m_matchIds.at(m_cursor);
    m_state.setSelectedSegmentId(id);
    m_state.requestScroll(id);
}
