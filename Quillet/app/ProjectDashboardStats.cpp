#include "ProjectDashboardStats.h"

#include <BrevaneData/BrevaneDatabase.h>

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ProjectDashboardStats", text);
}

} // namespace

const ProjectDashboardStats &ProjectDashboardStats::empty()
{
    static const ProjectDashboardStats nothing;
    return nothing;
}

ProjectDashboardStats ProjectDashboardStats::compute(const BrevaneDatabase &store)
{
    const QList<Finding> findings = store.fetchAllFindings();
    // Where each excerpt lies, read without decoding the transcript: the statistics only need the interview.
    const QList<CodeAssignmentPlacement> placements = store.fetchCodeAssignmentPlacements();
    const qint64 segmentCount = store.countSegments();
    const QList<InterviewProfile> profiles = store.fetchAllInterviewProfiles();
    const QList<ResearchMemo> memos = store.fetchAllResearchMemos();
    const QList<ResearchQuestion> questions = store.fetchAllResearchQuestions();
    const int recordingCount = int(store.fetchAllRecordings().size());

    QHash<QUuid, QUuid> recordingOfAssignment;
    recordingOfAssignment.reserve(placements.size());
    int acceptedQuotes = 0;
    for (const CodeAssignmentPlacement &placement : placements) {
        if (placement.recordingId)
            recordingOfAssignment.insert(placement.assignmentId, *placement.recordingId);
        if (placement.status == CodeAssignmentStatus::accepted)
            ++acceptedQuotes;
    }

    QList<FindingPulse> pulses;
    pulses.reserve(findings.size());
    for (const Finding &finding : findings) {
        FindingPulse pulse;
        pulse.id = finding.id;
        pulse.title = finding.title;
        pulse.researchQuestionId = finding.researchQuestionId;
        pulse.status = finding.status;
        QSet<QUuid> reached;
        for (const FindingEvidence &link : store.fetchEvidence(finding.id)) {
            switch (link.role) {
            case FindingEvidence::Role::supports:
                ++pulse.supportCount;
                break;
            case FindingEvidence::Role::complicates:
                ++pulse.complicationCount;
                break;
            case FindingEvidence::Role::context:
                ++pulse.contextCount;
                break;
            }
            // A link whose excerpt or line is gone still counts in its role, but reaches no interview.
            if (const auto recording = recordingOfAssignment.constFind(link.assignmentId);
                recording != recordingOfAssignment.constEnd())
                reached.insert(*recording);
        }
        pulse.recordingCount = int(reached.size());
        pulses.append(pulse);
    }

    ProjectDashboardStats stats;
    stats.codeCount = int(store.fetchAllCodes().size());
    stats.segmentCount = int(segmentCount);
    stats.acceptedQuoteCount = acceptedQuotes;
    stats.findingCount = int(findings.size());
    stats.profileCount = int(profiles.size());
    stats.memoCount = int(memos.size());
    for (const FindingPulse &pulse : std::as_const(pulses)) {
        stats.evidenceCount += pulse.evidenceCount();
        if (!pulse.researchQuestionId)
            ++stats.crossCuttingFindingCount;
    }

    for (const ResearchQuestion &question : questions) {
        QList<FindingPulse> own;
        for (const FindingPulse &pulse : std::as_const(pulses)) {
            if (pulse.researchQuestionId == question.id)
                own.append(pulse);
        }
        FindingPulse::sortIntoPulseOrder(own);
        ResearchQuestionPulse questionPulse;
        questionPulse.id = question.id;
        questionPulse.question = question.question;
        questionPulse.focus = question.focus;
        questionPulse.findingCount = int(own.size());
        for (const FindingPulse &pulse : std::as_const(own))
            questionPulse.evidenceCount += pulse.evidenceCount();
        std::optional<FindingPulse> attention;
        if (!own.isEmpty()) {
            attention = own.first();
            questionPulse.attentionFindingID = own.first().id;
        }
        questionPulse.attention = researchQuestionAttention(attention, recordingCount);
        stats.researchQuestionPulses.append(questionPulse);
    }

    if (!memos.isEmpty()) {
        const ResearchMemo &latest = memos.first();
        stats.latestMemo = MemoPulse { latest.id, latest.title, latest.kind, latest.updatedAt };
    }
    FindingPulse::sortIntoPulseOrder(pulses);
    stats.findingPulses = pulses;
    return stats;
}

QString researchQuestionAttention(const std::optional<FindingPulse> &pulse, int totalRecordingCount)
{
    if (!pulse)
        return translated("No finding yet \u2014 let the strongest coded pattern become a provisional claim.");
    if (pulse->evidenceCount() == 0)
        return translated("Next: attach an exact excerpt to %1.").arg(pulse->title);
    if (pulse->status == Finding::Status::needsMoreEvidence)
        return translated("Next: gather material for %1.").arg(pulse->title);
    if (pulse->complicationCount > 0 && totalRecordingCount >= 2 && pulse->recordingCount < totalRecordingCount)
        return translated("Next: re-read an unrepresented case for %1.").arg(pulse->title);
    if (pulse->complicationCount > 0)
        return translated("%1 carries a visible tension \u2014 preserve it in the next memo.").arg(pulse->title);
    return translated("Next: look for material that complicates %1.").arg(pulse->title);
}
