/*
 * Works out, for one research question, how the accepted evidence of its findings is spread over
 * the recordings. The constructor taking assignments and segments first turns them into a table of
 * excerpt places and delegates to the one that counts; another takes finished figures as they are.
 * Counting follows each link from its finding through the assignment to a recording and drops it
 * where that chain breaks. The cases keep the order of the recordings, including those without
 * evidence, and the summary methods compute their totals from them on each call.
 */
#include "ResearchQuestionCaseCoverage.h"

#include "StoredForm.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The index points into the rows instead of copying them, so it may be used only while that list
// exists and stays unmodified.
template<typename Row> QHash<QUuid, const Row *> byId(const QList<Row> &rows)
{
    // The store never repeats an id; should a caller do so, the first row wins.
    QHash<QUuid, const Row *> index;
    for (const Row &row : rows) {
        if (!index.contains(row.id))
            index.insert(row.id, &row);
    }
    return index;
}

// Where each assignment lies; a line that is gone leaves its assignment without a recording.
QHash<QUuid, ResearchQuestionCaseCoverage::ExcerptPlace> placesOf(const QList<CodeAssignment> &assignments,
                                                                  const QList<Segment> &segments)
{
    const QHash<QUuid, const Segment *> segmentById = byId(segments);
    QHash<QUuid, ResearchQuestionCaseCoverage::ExcerptPlace> places;
    places.reserve(assignments.size());
    for (const CodeAssignment &assignment : assignments) {
        if (places.contains(assignment.id))
            continue;
        // value() gives a null pointer for an unknown segment id. The place is still recorded with
        // its status and segment id, but the empty recording id keeps it out of the counts.
        const Segment *segment = segmentById.value(assignment.segmentId);
        places.insert(
            assignment.id,
            { assignment.status, assignment.segmentId, segment ? std::optional(segment->recordingId) : std::nullopt });
    }
    return places;
}

} // namespace

bool ResearchQuestionCaseCoverage::linkPriority(const FindingEvidence &left, const FindingEvidence &right)
{
    // A lower reading priority comes first, then the older link. The id text settles the remaining
    // ties, so the same links give the same order however they were loaded.
    if (readingPriority(left.role) != readingPriority(right.role))
        return readingPriority(left.role) < readingPriority(right.role);
    if (left.createdAt != right.createdAt)
        return left.createdAt < right.createdAt;
    return StoredForm::uuidText(left.id) < StoredForm::uuidText(right.id);
}

// Stores the figures as given; the finding count is not compared with the cases.
ResearchQuestionCaseCoverage::ResearchQuestionCaseCoverage(const QUuid &researchQuestionID, qint64 findingCount,
                                                           const QList<Case> &cases)
    : researchQuestionID(researchQuestionID)
    , findingCount(findingCount)
    , cases(cases)
{ }

ResearchQuestionCaseCoverage::ResearchQuestionCaseCoverage(
    const QUuid &researchQuestionID, const QList<Finding> &findings, const QList<FindingEvidence> &evidence,
    const QList<CodeAssignment> &assignments, const QList<Segment> &segments, const QList<Recording> &recordings)
    : ResearchQuestionCaseCoverage(researchQuestionID, findings, evidence, placesOf(assignments, segments), recordings)
{ }

ResearchQuestionCaseCoverage::ResearchQuestionCaseCoverage(const QUuid &researchQuestionID,
                                                           const QList<Finding> &findings,
                                                           const QList<FindingEvidence> &evidence,
                                                           const QHash<QUuid, ExcerptPlace> &excerptPlaces,
                                                           const QList<Recording> &recordings)
    : researchQuestionID(researchQuestionID)
{
    // Being a set, it counts a finding id once even if the list repeats it, and makes the test for
    // each link below a quick lookup.
    QSet<QUuid> questionFindings;
    for (const Finding &finding : findings) {
        if (finding.researchQuestionId == researchQuestionID)
            questionFindings.insert(finding.id);
    }
    findingCount = questionFindings.size();

    QSet<QUuid> recordingIds;
    for (const Recording &recording : recordings)
        recordingIds.insert(recording.id);

    struct CountedLink
    {
        // Points into the caller's evidence list, which outlives these groups because they exist
        // only during construction.
        const FindingEvidence *link;
        QUuid segmentId;
    };
    QHash<QUuid, QList<CountedLink>> linksByRecording;
    for (const FindingEvidence &link : evidence) {
        if (!questionFindings.contains(link.findingId))
            continue;
        const auto place = excerptPlaces.constFind(link.assignmentId);
        // A link counts only while its assignment is accepted; one with another status, or missing
        // from the table, adds nothing although the link itself remains.
        if (place == excerptPlaces.constEnd() || place->status != CodeAssignmentStatus::accepted)
            continue;
        // The optional is tested before it is dereferenced. A recording outside the given list
        // gets no group.
        if (!place->recordingId || !recordingIds.contains(*place->recordingId))
            continue;
        linksByRecording[*place->recordingId].append(CountedLink { &link, place->segmentId });
    }

    for (const Recording &recording : recordings) {
        // value() returns an empty list for a recording without links, so that recording still
        // gets a case, with zero counts and no segments.
        QList<CountedLink> group = linksByRecording.value(recording.id);
        // Sorting has to come before the loop, since both "first" segments are taken from the
        // order of the group.
        std::stable_sort(group.begin(), group.end(), [](const CountedLink &left, const CountedLink &right) {
            return linkPriority(*left.link, *right.link);
        });
        Case coverage { recording.id, 0, 0, 0, std::nullopt, std::nullopt };
        if (!group.isEmpty())
            coverage.firstSegmentID = group.first().segmentId;
        // If the sorted group is supports in segment A, then complicates in B and in C, the case
        // ends with one support, two complications, A as its first segment and B as its first
        // complication.
        for (const CountedLink &counted : std::as_const(group)) {
            switch (counted.link->role) {
            case FindingEvidence::Role::supports:
                ++coverage.supportCount;
                break;
            case FindingEvidence::Role::complicates:
                ++coverage.complicationCount;
                // Only the first complicating link sets this. Links of one role sort by date, so
                // it is the oldest, with the id text deciding equal dates.
                if (!coverage.firstComplicationSegmentID)
                    coverage.firstComplicationSegmentID = counted.segmentId;
                break;
            case FindingEvidence::Role::context:
                ++coverage.contextCount;
                break;
            }
        }
        cases.append(coverage);
    }
}

qint64 ResearchQuestionCaseCoverage::representedCaseCount() const
{
    return std::count_if(cases.begin(), cases.end(), [](const Case &c) { return c.isRepresented(); });
}

qint64 ResearchQuestionCaseCoverage::openCaseCount() const
{
    // Taken as the complement, so open and represented cases add up to the number of cases.
    return cases.size() - representedCaseCount();
}

qint64 ResearchQuestionCaseCoverage::counterEvidenceCaseCount() const
{
    // Counts cases, not links: a recording with three complicating links adds one here and three
    // to counterEvidenceExcerptCount().
    return std::count_if(cases.begin(), cases.end(), [](const Case &c) { return c.complicationCount > 0; });
}

qint64 ResearchQuestionCaseCoverage::counterEvidenceExcerptCount() const
{
    qint64 total = 0;
    // Adds up links without merging them, so two findings that cite the same assignment as a
    // complication contribute two.
    for (const Case &c : cases)
        total += c.complicationCount;
    return total;
}

qint64 ResearchQuestionCaseCoverage::oneSidedCaseCount() const
{
    // The rule for one-sidedness belongs to Case, so cases handed in ready-made are judged the
    // same way as counted ones.
    return std::count_if(cases.begin(), cases.end(), [](const Case &c) { return c.hasOneSidedEvidence(); });
}
