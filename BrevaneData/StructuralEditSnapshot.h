#pragma once

#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Segment.h>

#include <QList>
#include <QUuid>

// What one split, merge or text edit of a transcript changed, captured before the change, so that
// BrevaneDatabase::restoreStructuralSnapshot can put the lines, their order, their coding and its evidence
// back. It lives only in memory, on the editor's undo stack, and is set once when the edit makes it. It holds no
// line's place as a number: a line it brings back goes in after the line before it in the snapshot, so it stays
// right when the recording's lines were renumbered in between.
class StructuralEditSnapshot
{
public:
    enum class Kind { split = 1, merge, textEdit };

    StructuralEditSnapshot(Kind kind, const QUuid &recordingId, QList<Segment> segments,
                           QList<CodeAssignment> assignments, QList<QUuid> insertedSegmentIds);

    Kind kind() const { return m_kind; }
    QUuid recordingId() const { return m_recordingId; }
    // The lines the edit changed or removed, as they were.
    const QList<Segment> &segments() const { return m_segments; }
    // Every coding of those lines, as it was.
    const QList<CodeAssignment> &assignments() const { return m_assignments; }
    // The lines the edit created.
    const QList<QUuid> &insertedSegmentIds() const { return m_insertedSegmentIds; }

private:
    Kind m_kind;
    QUuid m_recordingId;
    QList<Segment> m_segments;
    QList<CodeAssignment> m_assignments;
    QList<QUuid> m_insertedSegmentIds;
};
