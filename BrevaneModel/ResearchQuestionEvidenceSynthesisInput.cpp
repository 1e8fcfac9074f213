/*
 * Joins the rows of one research question into a sorted list of quotable excerpts and derives from
 * it which recordings are reached and how many stay open. The joining constructor filters and
 * sorts the findings, indexes the other rows by id, follows each evidence link through assignment
 * and segment to its recording, and counts cases last. The sufficiency check reads just those
 * results, so it works the same for an input built from ready-made parts.
 */
#include "ResearchQuestionEvidenceSynthesisInput.h"

#include "StoredForm.h"
#include "TextService.h"

#include <QHash>

#include <algorithm>

namespace {

// The store never repeats an id; should a caller do so, the first row wins.
template<typename Row, typename KeyOf> QHash<QUuid, const Row *> indexBy(const QList<Row> &rows, KeyOf keyOf)
{
    // The index stores pointers into `rows`: the list must outlive the index and stay unchanged
    // while it is in use.
    QHash<QUuid, const Row *> index;
    for (const Row &row : rows) {
        // QHash::insert replaces the value of an existing key, so without this test the last
        // duplicate would win.
        if (!index.contains(keyOf(row)))
            index.insert(keyOf(row), &row);
    }
    return index;
}

template<typename Row> QHash<QUuid, const Row *> byId(const QList<Row> &rows)
{
    return indexBy(rows, [](const Row &row) { return row.id; });
}

} // namespace

bool operator==(const ResearchQuestionEvidenceSynthesisInput::EvidenceExcerpt &left,
                const ResearchQuestionEvidenceSynthesisInput::EvidenceExcerpt &right)
{
    return left.id == right.id && left.findingId == right.findingId && left.assignmentId == right.assignmentId
        && left.role == right.role && TextService::canonicallyEqual(left.findingTitle, right.findingTitle)
        && TextService::canonicallyEqual(left.codeName, right.codeName) && left.recordingId == right.recordingId
        && left.segmentId == right.segmentId && TextService::canonicallyEqual(left.caseLabel, right.caseLabel)
        && TextService::canonicallyEqual(left.recordingName, right.recordingName) && left.start == right.start
        && TextService::canonicallyEqual(left.excerpt, right.excerpt)
        && TextService::canonicallyEqual(left.note, right.note) && left.createdAt == right.createdAt;
}

// Takes the parts as they are, without filtering, sorting or checking. The caller has to keep the
// recording set and the open count consistent with the excerpts, because hasSufficientMaterial()
// reads them directly.
ResearchQuestionEvidenceSynthesisInput::ResearchQuestionEvidenceSynthesisInput(
    const ResearchQuestion &researchQuestion, const QList<Finding> &findings, const QList<EvidenceExcerpt> &excerpts,
    const QSet<QUuid> &representedRecordingIDs, qint64 openCaseCount)
    : researchQuestion(researchQuestion)
    , findings(findings)
    , excerpts(excerpts)
    , representedRecordingIDs(representedRecordingIDs)
    , openCaseCount(openCaseCount)
{ }

ResearchQuestionEvidenceSynthesisInput::ResearchQuestionEvidenceSynthesisInput(
    const ResearchQuestion &question, const QList<Finding> &allFindings, const QList<FindingEvidence> &evidence,
    const QList<CodeAssignment> &assignments, const QList<Code> &codes, const QList<Segment> &segments,
    const QList<Recording> &recordings, const QList<Speaker> &speakers, const QList<InterviewProfile> &profiles)
    : researchQuestion(question)
{
    Q_UNUSED(speakers)
    for (const Finding &finding : allFindings) {
        if (finding.researchQuestionId == question.id)
            findings.append(finding);
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding &left, const Finding &right) {
        // Newest first; findings updated at the same instant fall back to the id text, so their
        // order does not depend on the order of the rows passed in.
        if (left.updatedAt != right.updatedAt)
            return left.updatedAt > right.updatedAt;
        return StoredForm::uuidText(left.id) < StoredForm::uuidText(right.id);
    });

    // Built after the sort because it points into the member list; a later append or sort would
    // leave its pointers wrong. It holds just this question's findings, so a failed lookup below
    // also drops links of other questions.
    const QHash<QUuid, const Finding *> findingById = byId(findings);
    const QHash<QUuid, const CodeAssignment *> assignmentById = byId(assignments);
    const QHash<QUuid, const Code *> codeById = byId(codes);
    const QHash<QUuid, const Segment *> segmentById = byId(segments);
    const QHash<QUuid, const Recording *> recordingById = byId(recordings);
    const QHash<QUuid, const InterviewProfile *> profileByRecording
        = indexBy(profiles, [](const InterviewProfile &profile) { return profile.recordingId; });

    // Two links that cite the same assignment give two excerpts, and both count towards the
    // minimum.
    for (const FindingEvidence &link : evidence) {
        const Finding *finding = findingById.value(link.findingId);
        if (!finding)
            continue;
        const CodeAssignment *assignment = assignmentById.value(link.assignmentId);
        if (!assignment || assignment->status != CodeAssignmentStatus::accepted)
            continue;
        const Segment *segment = segmentById.value(assignment->segmentId);
        if (!segment)
            continue;
        const Recording *recording = recordingById.value(segment->recordingId);
        if (!recording)
            continue;
        // Tested before anything is appended, so a recording reached only through blank quotes
        // stays open.
        const QString quote = TextService::trimmed(assignment->quotedText(segment->text));
        if (quote.isEmpty())
            continue;

        // A blank label stays absent rather than empty, which lets excerptOrder fall back to the
        // recording name.
        std::optional<QString> caseLabel;
        if (const InterviewProfile *profile = profileByRecording.value(recording->id)) {
            const QString label = TextService::trimmed(profile->caseLabel);
            if (!label.isEmpty())
                caseLabel = label;
        }
        // A missing code costs the excerpt its code name, not its place in the list.
        const Code *code = codeById.value(assignment->codeId);
        excerpts.append(EvidenceExcerpt { link.id, link.findingId, assignment->id, link.role, finding->title,
                                          code ? code->name : QString(), recording->id, segment->id, caseLabel,
                                          recording->displayName, segment->start, quote, link.note, link.createdAt });
    }
    std::stable_sort(excerpts.begin(), excerpts.end(), excerptOrder);

    for (const EvidenceExcerpt &excerpt : std::as_const(excerpts))
        representedRecordingIDs.insert(excerpt.recordingId);
    // With five recordings and excerpts from two of them, three cases are open.
    openCaseCount = recordings.size() - representedRecordingIDs.size();
}

bool ResearchQuestionEvidenceSynthesisInput::hasSufficientMaterial() const
{
    if (excerpts.size() < minimumExcerptCount)
        return false;
    // The sum is the total number of cases, capped at two. One recording in all needs min(1 + 0,
    // 2) = 1 and passes; one reached out of four needs min(1 + 3, 2) = 2 and fails.
    const qint64 represented = representedRecordingIDs.size();
    return represented >= std::min<qint64>(represented + openCaseCount, 2);
}

bool ResearchQuestionEvidenceSynthesisInput::excerptOrder(const EvidenceExcerpt &left, const EvidenceExcerpt &right)
{
    if (readingPriority(left.role) != readingPriority(right.role))
        return readingPriority(left.role) < readingPriority(right.role);
    const QString leftCase = left.caseLabel.value_or(left.recordingName);
    const QString rightCase = right.caseLabel.value_or(right.recordingName);
    if (!TextService::canonicallyEqual(leftCase, rightCase))
        return TextService::localizedStandardCompare(leftCase, rightCase) < 0;
    // Different recordings can share a case label; comparing their names keeps their excerpts from
    // mixing by start time.
    if (!TextService::canonicallyEqual(left.recordingName, right.recordingName))
        return TextService::localizedStandardCompare(left.recordingName, right.recordingName) < 0;
    if (left.start != right.start)
        return left.start < right.start;
    if (left.createdAt != right.createdAt)
        return left.createdAt < right.createdAt;
    return StoredForm::uuidText(left.id) < StoredForm::uuidText(right.id);
}
