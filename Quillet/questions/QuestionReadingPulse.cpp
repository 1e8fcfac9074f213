/*
 * Reads how well the findings of one research question are backed by excerpts and picks the
 * finding to look at next. The public builders reduce their input to links and a map from
 * assignment to recording, and the private build counts these per finding. Afterwards the object
 * is only queried: priority ranks a finding from its counts, nextFindingID sorts by that rank, and
 * detail, icon and tint each turn the chosen finding's rank into what the screen shows. A change
 * to the ranks therefore has to be carried into all three switches.
 */
#include "QuestionReadingPulse.h"

#include <QCollator>
#include <QCoreApplication>

#include <algorithm>

namespace {

// The class is no QObject and has no tr() of its own, so the translation context is named here.
QString translated(const char *text)
{
    return QCoreApplication::translate("QuestionReadingPulse", text);
}

} // namespace

QuestionReadingPulse QuestionReadingPulse::build(const ResearchQuestion &question, const QList<Finding> &findings,
                                                 const QList<FindingEvidence> &evidence,
                                                 const QList<CodeAssignment> &assignments,
                                                 const QList<Segment> &segments, const QList<Recording> &recordings)
{
    // A link knows its assignment, the assignment its segment and the segment its recording. The
    // two maps join these once, so that each link later needs a single lookup.
    QHash<QUuid, QUuid> recordingOfSegment;
    for (const Segment &segment : segments)
        recordingOfSegment.insert(segment.id, segment.recordingId);
    QHash<QUuid, QUuid> recordingOfAssignment;
    for (const CodeAssignment &assignment : assignments) {
        const auto recording = recordingOfSegment.constFind(assignment.segmentId);
        // An assignment whose segment is not among those given stays out of the map; its links
        // still count by role but add no case.
        if (recording != recordingOfSegment.cend())
            recordingOfAssignment.insert(assignment.id, *recording);
    }
    return build(question, findings, evidence, recordingOfAssignment, int(recordings.size()));
}

QuestionReadingPulse QuestionReadingPulse::build(const ResearchQuestion &question, const QuestionThread &thread)
{
    QList<FindingEvidence> links;
    QHash<QUuid, QUuid> recordingOfAssignment;
    for (const ThreadEvidence &evidence : thread.evidence) {
        links.append(evidence.link);
        // The link is appended before this test, so evidence without an excerpt still counts in
        // its role.
        if (evidence.excerpt)
            recordingOfAssignment.insert(evidence.excerpt->assignment.id, evidence.excerpt->line.recordingId);
    }
    return build(question, thread.findings, links, recordingOfAssignment, int(thread.recordingCount));
}

QuestionReadingPulse QuestionReadingPulse::withoutEvidence(const ResearchQuestion &question,
                                                           const QList<Finding> &findings)
{
    // Without a link no finding reaches a case, so the number of cases in the study changes nothing.
    return build(question, findings, {}, {}, 0);
}

QuestionReadingPulse QuestionReadingPulse::build(const ResearchQuestion &question, const QList<Finding> &findings,
                                                 const QList<FindingEvidence> &evidence,
                                                 const QHash<QUuid, QUuid> &recordingOfAssignment, int totalCaseCount)
{
    QuestionReadingPulse pulse;
    pulse.m_questionID = question.id;
    pulse.m_totalCaseCount = totalCaseCount;
    for (const Finding &finding : findings) {
        if (finding.researchQuestionId == question.id)
            pulse.m_findings.append(finding);
    }
    // Each finding starts with a zero reading, so one without links is still present in
    // readings(). The entries also act as the filter below: a link to a finding of another
    // question finds none and is skipped.
    for (const Finding &finding : std::as_const(pulse.m_findings))
        pulse.m_readings.insert(finding.id, FindingReading { finding.id, 0, 0, 0, {} });
    for (const FindingEvidence &link : evidence) {
        const auto reading = pulse.m_readings.find(link.findingId);
        if (reading == pulse.m_readings.end())
            continue;
        switch (link.role) {
        case FindingEvidence::Role::supports:
            ++reading->supportCount;
            break;
        case FindingEvidence::Role::complicates:
            ++reading->complicationCount;
            break;
        case FindingEvidence::Role::context:
            ++reading->contextCount;
            break;
        }
        // Cases are a set: two supporting links into the same recording make a supportCount of 2
        // but one case.
        const auto recording = recordingOfAssignment.constFind(link.assignmentId);
        if (recording != recordingOfAssignment.cend())
            reading->caseIDs.insert(*recording);
    }
    return pulse;
}

FindingReading QuestionReadingPulse::reading(const QUuid &findingID) const
{
    return m_readings.value(findingID, FindingReading { findingID, 0, 0, 0, {} });
}

// Counts links, not distinct excerpts: an assignment cited by two findings adds two.
int QuestionReadingPulse::evidenceCount() const
{
    int count = 0;
    for (const FindingReading &reading : m_readings)
        count += reading.total();
    return count;
}

// The sets are united rather than their sizes added, since findings may share a recording: {A, B}
// and {B, C} are three cases.
int QuestionReadingPulse::caseCount() const
{
    QSet<QUuid> cases;
    for (const FindingReading &reading : m_readings)
        cases.unite(reading.caseIDs);
    return int(cases.size());
}

// The first matching test wins, so their order is the ranking. A finding marked as needing
// evidence with no link at all is 0, not 1. With two supporting links, one complicating link and 3
// of 5 cases reached it is 3; with all 5 reached it is 4.
int QuestionReadingPulse::priority(const Finding &finding) const
{
    const FindingReading read = reading(finding.id);
    if (read.total() == 0)
        return 0;
    if (finding.status == Finding::Status::needsMoreEvidence)
        return 1;
    if (read.complicationCount == 0)
        return 2;
    // With fewer than two recordings there is no further case to look for, so the comparison below
    // is passed over.
    if (m_totalCaseCount < 2)
        return 4;
    if (read.caseIDs.size() < m_totalCaseCount)
        return 3;
    return 4;
}

std::optional<QUuid> QuestionReadingPulse::nextFindingID() const
{
    if (m_findings.isEmpty())
        return std::nullopt;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<Finding> ordered = m_findings;
    // Lowest rank first, then title without regard to case. The sort is stable, so equal titles
    // keep the order the findings were given in, and the copy leaves m_findings in that order for
    // the screen.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Finding &left, const Finding &right) {
        const int leftPriority = priority(left);
        const int rightPriority = priority(right);
        if (leftPriority != rightPriority)
            return leftPriority < rightPriority;
        return collator.compare(left.title, right.title) < 0;
    });
    return ordered.first().id;
}

std::optional<Finding> QuestionReadingPulse::nextFinding() const
{
    const std::optional<QUuid> id = nextFindingID();
    if (!id)
        return std::nullopt;
    for (const Finding &finding : m_findings) {
        if (finding.id == *id)
            return finding;
    }
    return std::nullopt;
}

QString QuestionReadingPulse::detail() const
{
    const std::optional<Finding> next = nextFinding();
    if (!next)
        return translated("Write a researcher-authored finding when the coded material begins to suggest an answer. "
                          "The question stays open until then.");
    // The case numbers are those of priority(), and 4 falls to the default. Rank 3 is reached only
    // with at least two recordings in the study, so its sentence never reads "of 0" or "of 1".
    switch (priority(*next)) {
    case 0:
        return translated("This claim has no exact excerpt attached yet. Keep it provisional and return to the coded "
                          "material that prompted it.");
    case 1:
        return translated("You marked this claim as needing evidence. The next move is to attach material, not to make "
                          "the wording sound more certain.");
    case 2:
        return translated("This thread has no excerpt that complicates this claim. Look for a case, moment, or "
                          "condition that changes its shape before settling it.");
    case 3:
        return translated("This reading currently hears %1 of %2 cases. The remaining interviews are a deliberate "
                          "invitation to look, not evidence of absence.")
            .arg(reading(next->id).caseIDs.size())
            .arg(m_totalCaseCount);
    default:
        return translated("This claim carries supporting and complicating material. Preserve that tension in the next "
                          "memo instead of flattening it into a verdict.");
    }
}

QString QuestionReadingPulse::icon() const
{
    const std::optional<Finding> next = nextFinding();
    if (!next)
        return QStringLiteral("circle.dashed");
    // No finding, no evidence and evidence asked for share the dashed circle.
    switch (priority(*next)) {
    case 0:
    case 1:
        return QStringLiteral("circle.dashed");
    case 2:
        return QStringLiteral("arrow.triangle.branch");
    case 3:
        return QStringLiteral("square.dashed");
    default:
        return QStringLiteral("circle.lefthalf.filled");
    }
}

QuestionReadingPulse::Tint QuestionReadingPulse::tint() const
{
    const std::optional<Finding> next = nextFinding();
    if (!next)
        return Tint::accent;
    // Only a missing complication (2) and a fully heard claim (4) have a colour of their own; 0,
    // 1, 3 and a question without findings stay in the accent.
    switch (priority(*next)) {
    case 2:
        return Tint::danger;
    case 4:
        return Tint::success;
    default:
        return Tint::accent;
    }
}
