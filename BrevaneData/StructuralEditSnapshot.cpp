/*
 * Stores the lines, codings and inserted line identifiers of one edit, taking the lists by value
 * so that callers can move them in.
 */
#include "StructuralEditSnapshot.h"

StructuralEditSnapshot::StructuralEditSnapshot(Kind kind, const QUuid &recordingId, QList<Segment> segments,
                                               QList<CodeAssignment> assignments, QList<QUuid> insertedSegmentIds)
    : m_kind(kind)
    , m_recordingId(recordingId)
    , m_segments(std::move(segments))
    , m_assignments(std::move(assignments))
    , m_insertedSegmentIds(std::move(insertedSegmentIds))
{ }
