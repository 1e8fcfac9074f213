/*
 * Keeps copies of the lines in two lists, the full transcript and a filtered part of it, each with
 * a hash from identifier to position. Changes go to the full list first, and filter() then copies
 * the matching lines over and rebuilds the second hash. Lookups go through the hashes, so a change
 * that moves lines has to be followed by a rebuild.
 */
#include "TranscriptLines.h"

#include <algorithm>

const Segment *TranscriptLines::find(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    // The pointer leads into m_all itself, so use it before the next change to the lines.
    return index < 0 ? nullptr : &m_all[index];
}

QList<QUuid> TranscriptLines::visibleIds() const
{
    QList<QUuid> ids;
    ids.reserve(m_visible.size());
    for (const Segment &line : m_visible)
        ids.append(line.id);
    return ids;
}

void TranscriptLines::assign(QList<Segment> lines)
{
    m_all = std::move(lines);
    reindex();
}

void TranscriptLines::replaceSome(const QSet<QUuid> &removed, const QList<Segment> &inserted)
{
    m_all.removeIf([&](const Segment &line) { return removed.contains(line.id); });
    const auto byOrder = [](const Segment &line, qint64 orderIndex) { return line.orderIndex < orderIndex; };
    for (const Segment &line : inserted) {
        // The binary search relies on m_all being sorted by orderIndex. With orders 1, 2, 5, a
        // line of order 3 lands at position 2; one with an equal order goes before the line
        // already there.
        const auto place = std::lower_bound(m_all.begin(), m_all.end(), line.orderIndex, byOrder);
        m_all.insert(place, line);
    }
    reindex();
}

void TranscriptLines::renumber(const QHash<QUuid, qint64> &orderIndexes)
{
    for (QList<Segment> *lines : { &m_all, &m_visible }) {
        for (Segment &line : *lines)
            line.orderIndex = orderIndexes.value(line.id, line.orderIndex);
    }
}

bool TranscriptLines::replace(const Segment &line)
{
    const qsizetype index = indexOf(line.id);
    if (index < 0)
        return false;
    // The line keeps its position in both lists whatever its orderIndex says, so neither hash
    // needs a rebuild.
    m_all[index] = line;
    const qsizetype visibleIndex = visibleIndexOf(line.id);
    if (visibleIndex >= 0)
        m_visible[visibleIndex] = line;
    return true;
}

void TranscriptLines::reassignSpeaker(const QUuid &sourceId, const QUuid &targetId)
{
    // Visible copies keep the old speaker until filter() runs again.
    for (Segment &line : m_all) {
        if (line.speakerId == sourceId)
            line.speakerId = targetId;
    }
}

void TranscriptLines::filter(const std::optional<QUuid> &speakerId)
{
    if (!speakerId) {
        m_visible = m_all;
    } else {
        m_visible.clear();
        for (const Segment &line : std::as_const(m_all)) {
            if (line.speakerId == speakerId)
                m_visible.append(line);
        }
    }
    m_visibleIndexById.clear();
    m_visibleIndexById.reserve(m_visible.size());
    for (qsizetype index = 0; index < m_visible.size(); ++index)
        m_visibleIndexById.insert(m_visible[index].id, index);
}

void TranscriptLines::reindex()
{
    m_indexById.clear();
    m_indexById.reserve(m_all.size());
    for (qsizetype index = 0; index < m_all.size(); ++index)
        m_indexById.insert(m_all[index].id, index);
}
