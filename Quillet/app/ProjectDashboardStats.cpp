/*
 * Builds the study's statistics from one overview fetched from the store. Each finding tally
 * becomes a pulse, and those pulses then feed the totals, the per-question summaries and the final
 * sorted list. The advice for each question comes from researchQuestionAttention(), given the
 * first of that question's sorted findings.
 */
#include "ProjectDashboardStats.h"

#include <BrevaneData/BrevaneDatabase.h>

#include <QCoreApplication>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("ProjectDashboardStats", text);
}

} // namespace

const ProjectDashboardStats &ProjectDashboardStats::empty()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const ProjectDashboardStats nothing;
    return nothing;
}

ProjectDashboardStats ProjectDashboardStats::compute(const BrevaneDatabase &store)
{
    const ResearchOverview overview = store.fetchResearchOverview();
    QList<FindingPulse> pulses;
    pulses.reserve(overview.findings.size());
    for (const FindingEvidenceTally &tally : overview.findings) {
        FindingPulse pulse;
        pulse.id = tally.finding.id;
        pulse.title = tally.finding.title;
        pulse.researchQuestionId = tally.finding.researchQuestionId;
        pulse.status = tally.finding.status;
        pulse.supportCount = tally.supportCount;
        pulse.complicationCount = tally.complicationCount;
        pulse.contextCount = tally.contextCount;
        pulse.recordingCount = tally.reachedRecordingCount;
        pulses.append(pulse);
    }

    ProjectDashboardStats stats;
    stats.codeCount = int(overview.codeCount);
    stats.segmentCount = int(overview.segmentCount);
    stats.acceptedQuoteCount = int(overview.acceptedExcerptCount);
    stats.findingCount = int(overview.findings.size());
    stats.profileCount = int(overview.profileCount);
    stats.memoCount = int(overview.memoCount);
    for (const FindingPulse &pulse : std::as_const(pulses)) {
        stats.evidenceCount += pulse.evidenceCount();
        // A finding with no question id counts here and matches no question in the loop below, yet
        // its evidence is still in the total.
        if (!pulse.researchQuestionId)
            ++stats.crossCuttingFindingCount;
    }

    for (const ResearchQuestion &question : overview.researchQuestions) {
        QList<FindingPulse> own;
        for (const FindingPulse &pulse : std::as_const(pulses)) {
            if (pulse.researchQuestionId == question.id)
                own.append(pulse);
        }
        // Must come before own.first() is read, since the first pulse in this order decides the
        // question's attention finding and advice.
        FindingPulse::sortIntoPulseOrder(own);
        ResearchQuestionPulse questionPulse;
        questionPulse.id = question.id;
        questionPulse.question = question.question;
        questionPulse.focus = question.focus;
        questionPulse.findingCount = int(own.size());
        for (const FindingPulse &pulse : std::as_const(own))
            questionPulse.evidenceCount += pulse.evidenceCount();
        // Stays empty for a question without findings, which selects the "No finding yet"
        // sentence. The sentence is stored already translated, so a language change shows only
        // after another compute().
        std::optional<FindingPulse> attention;
        if (!own.isEmpty()) {
            attention = own.first();
            questionPulse.attentionFindingID = own.first().id;
        }
        questionPulse.attention = researchQuestionAttention(attention, int(overview.recordingCount));
        stats.researchQuestionPulses.append(questionPulse);
    }

    if (const std::optional<MemoHeading> &latest = overview.latestMemo)
        stats.latestMemo = MemoPulse { latest->id, latest->title, latest->kind, latest->updatedAt };
    FindingPulse::sortIntoPulseOrder(pulses);
    stats.findingPulses = pulses;
    return stats;
}

QString researchQuestionAttention(const std::optional<FindingPulse> &pulse, int totalRecordingCount)
{
    // The first matching test wins, so the order sets the priority: a finding marked
    // needsMoreEvidence that also has complications is told to gather material.
    if (!pulse)
        return translated("No finding yet \u2014 let the strongest coded pattern become a provisional claim.");
    if (pulse->evidenceCount() == 0)
        return translated("Next: attach an exact excerpt to %1.").arg(pulse->title);
    if (pulse->status == Finding::Status::needsMoreEvidence)
        return translated("Next: gather material for %1.").arg(pulse->title);
    // With one complication and 3 of 5 recordings reached, this asks for a re-read. With 5 of 5,
    // or in a project of a single recording, the tension sentence below applies instead.
    if (pulse->complicationCount > 0 && totalRecordingCount >= 2 && pulse->recordingCount < totalRecordingCount)
        return translated("Next: re-read an unrepresented case for %1.").arg(pulse->title);
    if (pulse->complicationCount > 0)
        return translated("%1 carries a visible tension \u2014 preserve it in the next memo.").arg(pulse->title);
    // Reached only with evidence attached and no complication recorded.
    return translated("Next: look for material that complicates %1.").arg(pulse->title);
}
