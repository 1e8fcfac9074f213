/*
 * Builds the segment index in three passes: accepted assignments reserve their segment identifiers
 * with null, the segments fill the reserved places, and places left unfilled are removed.
 */
#include "CodedSegments.h"

QHash<QUuid, const Segment *> CodedSegments::index(const QList<Segment> &segments,
                                                   const QList<CodeAssignment> &assignments)
{
    QHash<QUuid, const Segment *> index;
    for (const CodeAssignment &assignment : assignments) {
        if (assignment.status == CodeAssignmentStatus::accepted) {
            index.insert(assignment.segmentId, nullptr);
        }
    }
    for (const Segment &segment : segments) {
        const auto found = index.find(segment.id);
        // The null check keeps the first segment when an identifier repeats.
        if (found != index.end() && !found.value()) {
            found.value() = &segment;
        }
    }
    // Drops identifiers that no segment matched, so callers get no null pointers.
    index.removeIf([](const std::pair<const QUuid &, const Segment *&> &entry) { return !entry.second; });
    return index;
}
