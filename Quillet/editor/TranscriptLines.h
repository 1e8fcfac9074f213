#pragma once

#include <BrevaneModel/Segment.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// One recording's lines in transcript order, indexed by identifier, and the subset a speaker filter leaves. The
// index is rebuilt after every change of the lines; the visible subset only by filter(), which callers run once
// the lines are complete.
class TranscriptLines
{
public:
    const QList<Segment> &all() const { return m_all; }
    const QList<Segment> &visible() const { return m_visible; }
    qsizetype indexOf(const QUuid &id) const { return m_indexById.value(id, -1); }
    qsizetype visibleIndexOf(const QUuid &id) const { return m_visibleIndexById.value(id, -1); }
    const Segment *find(const QUuid &id) const;
    QList<QUuid> visibleIds() const;

    // The lines, already in transcript order.
    void assign(QList<Segment> lines);
    // Takes out the lines with these identifiers, then puts each given line in its place by orderIndex.
    void replaceSome(const QSet<QUuid> &removed, const QList<Segment> &inserted);
    // Every line takes its new orderIndex from `orderIndexes` (a renumbering that kept the order); the index and
    // the visible subset stay valid.
    void renumber(const QHash<QUuid, qint64> &orderIndexes);
    // A line that is already here takes the given text, place and speaker; false when it is not here.
    bool replace(const Segment &line);
    void reassignSpeaker(const QUuid &sourceId, const QUuid &targetId);
    // Keeps the lines of this speaker visible, or every line.
    void filter(const std::optional<QUuid> &speakerId);

private:
    void reindex();

    QList<Segment> m_all;
    QList<Segment> m_visible;
    QHash<QUuid, qsizetype> m_indexById;
    QHash<QUuid, qsizetype> m_visibleIndexById;
};
