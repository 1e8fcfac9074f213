/*
 * Derives the figures, ordered entries and fixed wording of a methodology report from
 * MethodologyReportData. computeStatistics() condenses recordings, codes and assignments into
 * numbers; analyticTrails() groups findings and memos by research question; synthesisAudit() does
 * the same for AI-drafted candidates. The format and text functions turn such values into
 * sentences. Nothing is kept between calls, and the input is not modified, because sorting is done
 * on copies.
 */
#include "MethodologyReportContent.h"

#include "AcceptedUsage.h"
#include "NumericClamp.h"

#include <BrevaneModel/GraphemeText.h>
#include <BrevaneModel/TextService.h>

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Sorts by descending key; items with equal keys keep their input order. The comparison must stay
// strict, since a sort given "greater or equal" has undefined behaviour.
template<typename T, typename Key> void stableSortNewestFirst(QList<T> &items, Key key)
{
    std::stable_sort(items.begin(), items.end(), [&](const T &left, const T &right) { return key(left) > key(right); });
}

QList<ResearchQuestion> questionsOldestFirst(const MethodologyReportData &data)
{
    QList<ResearchQuestion> questions = data.researchQuestions;
    std::stable_sort(
        questions.begin(), questions.end(),
        [](const ResearchQuestion &left, const ResearchQuestion &right) { return left.createdAt < right.createdAt; });
    return questions;
}

// One supporting and two context links give "3 linked excerpts (1 supports · 0 complicates · 2
// context)". An empty list gives zeros throughout, with the plural form.
QString evidenceDescription(const QList<FindingEvidence> &links)
{
    qint64 supports = 0;
    qint64 complicates = 0;
    qint64 context = 0;
    for (const FindingEvidence &link : links) {
        switch (link.role) {
        case FindingEvidence::Role::supports:
            ++supports;
            break;
        case FindingEvidence::Role::complicates:
            ++complicates;
            break;
        case FindingEvidence::Role::context:
            ++context;
            break;
        }
    }
    const qsizetype total = links.size();
    return QStringLiteral("%1 linked excerpt%2 (%3 supports · %4 complicates · %5 context)")
        .arg(QString::number(total), total == 1 ? QString() : QStringLiteral("s"), QString::number(supports),
             QString::number(complicates), QString::number(context));
}

QList<MethodologyReportContent::AnalyticFinding>
analyticFindings(const MethodologyReportData &data, const std::optional<QUuid> &questionId,
                 const QHash<QUuid, QList<FindingEvidence>> &evidenceByFinding)
{
    QList<Finding> findings;
    for (const Finding &finding : data.findings) {
        // Two empty optionals compare equal, so passing no question selects exactly the findings
        // that belong to none.
        if (finding.researchQuestionId == questionId) {
            findings.append(finding);
        }
    }
    stableSortNewestFirst(findings, [](const Finding &finding) { return finding.updatedAt; });
    QList<MethodologyReportContent::AnalyticFinding> result;
    result.reserve(findings.size());
    for (const Finding &finding : findings) {
        // A finding without links is absent from the map; value() then returns an empty list, and
        // the finding is still listed with zero excerpts.
        result.append({ finding, evidenceDescription(evidenceByFinding.value(finding.id)) });
    }
    return result;
}

// Selects as analyticFindings() does: an empty question identifier picks the memos that have no
// question.
QList<ResearchMemo> memosFor(const MethodologyReportData &data, const std::optional<QUuid> &questionId)
{
    QList<ResearchMemo> memos;
    for (const ResearchMemo &memo : data.researchMemos) {
        if (memo.researchQuestionId == questionId) {
            memos.append(memo);
        }
    }
    stableSortNewestFirst(memos, [](const ResearchMemo &memo) { return memo.updatedAt; });
    return memos;
}

} // namespace

ReportStatistics MethodologyReportContent::computeStatistics(const MethodologyReportData &data)
{
    ReportStatistics statistics;

    double totalSeconds = 0.0;
    for (const Recording &recording : data.recordings) {
        totalSeconds += recording.durationSeconds;
    }
    statistics.durationString = formatDuration(totalSeconds);

    const AcceptedUsage usage(data.assignments);
    // Every code gets an entry, also one without accepted coding, which the usage table itself
    // does not name.
    for (const Code &code : data.codes) {
        statistics.usageCountByCodeId.insert(code.id, usage.count(code.id));
    }

    // Lengths are counted in graphemes and once per segment, so several assignments on one segment
    // do not repeat the count. The first segment with an identifier decides.
    QHash<QUuid, qsizetype> segmentLengths;
    segmentLengths.reserve(data.segments.size());
    for (const Segment &segment : data.segments) {
        if (!segmentLengths.contains(segment.id)) {
            segmentLengths.insert(segment.id, GraphemeText::count(segment.text));
        }
    }

    qint64 acceptedSuggestions = 0;
    for (const CodeAssignment &assignment : data.assignments) {
        ++statistics.totalAssignments;
        const bool suggested = assignment.source == CodeAssignmentSource::aiSuggested;
        if (suggested) {
            ++statistics.aiSuggestedCount;
            if (assignment.status == CodeAssignmentStatus::accepted) {
                ++acceptedSuggestions;
            } else if (assignment.status == CodeAssignmentStatus::pending) {
                ++statistics.aiPendingCount;
            }
        } else {
            ++statistics.manualCount;
        }
        const auto length = segmentLengths.constFind(assignment.segmentId);
        // An assignment whose segment is missing counts as whole-segment coding. The end check
        // must come first, because the length may only be read from a valid iterator.
        if (length == segmentLengths.cend() || assignment.isWholeSegment(*length)) {
            ++statistics.wholeSegmentCount;
        }
    }
    statistics.excerptCount = statistics.totalAssignments - statistics.wholeSegmentCount;
    // Take eight suggestions, of which five are accepted, one rejected and two pending. Six are
    // then decided, the acceptance rate is 5 / 8 = 62.5 and the decision rate 6 / 8 = 75.0.
    // Pending suggestions stay in both denominators.
    statistics.aiDecidedCount = statistics.aiSuggestedCount - statistics.aiPendingCount;
    if (statistics.aiSuggestedCount > 0) {
        statistics.aiAcceptanceRate = double(acceptedSuggestions) / double(statistics.aiSuggestedCount) * 100.0;
        statistics.researcherDecisionRate
            = double(statistics.aiDecidedCount) / double(statistics.aiSuggestedCount) * 100.0;
    } else {
        // Without suggestions there is nothing to divide by; no decision is outstanding, so the
        // decision rate is set to full.
        statistics.researcherDecisionRate = 100.0;
    }

    // The first recording in list order that names a model decides; this text stands only when
    // none does.
    statistics.modelName = QStringLiteral("Local LLM via Ollama");
    for (const Recording &recording : data.recordings) {
        if (recording.model) {
            statistics.modelName = *recording.model;
            break;
        }
    }
    return statistics;
}

QList<MethodologyReportContent::AnalyticTrail>
MethodologyReportContent::analyticTrails(const MethodologyReportData &data)
{
    // Links are grouped once up front, so that each finding looks up its own instead of scanning
    // the whole list.
    QHash<QUuid, QList<FindingEvidence>> evidenceByFinding;
    for (const FindingEvidence &link : data.findingEvidence) {
        evidenceByFinding[link.findingId].append(link);
    }

    QList<AnalyticTrail> trails;
    for (const ResearchQuestion &question : questionsOldestFirst(data)) {
        trails.append({ QStringLiteral("Research Question: ") + question.question, question.focus,
                        analyticFindings(data, question.id, evidenceByFinding), memosFor(data, question.id) });
    }
    // Collects the findings and memos tied to no question. This trail comes last and is dropped
    // when it has neither, whereas a question keeps its trail even when empty.
    AnalyticTrail crossCutting { QStringLiteral("Cross-cutting Research Trail"), std::nullopt,
                                 analyticFindings(data, std::nullopt, evidenceByFinding),
                                 memosFor(data, std::nullopt) };
    if (!crossCutting.findings.isEmpty() || !crossCutting.memos.isEmpty()) {
        trails.append(std::move(crossCutting));
    }
    return trails;
}

qint64 MethodologyReportContent::unlinkedAcceptedEvidenceCount(const MethodologyReportData &data)
{
    // A set, so an assignment linked to several findings is held once. Links are gathered from all
    // findings before any assignment is tested.
    QSet<QUuid> linked;
    for (const FindingEvidence &link : data.findingEvidence) {
        linked.insert(link.assignmentId);
    }
    qint64 count = 0;
    for (const CodeAssignment &assignment : data.assignments) {
        if (assignment.status == CodeAssignmentStatus::accepted && !linked.contains(assignment.id)) {
            ++count;
        }
    }
    return count;
}

std::optional<MethodologyReportContent::SynthesisAudit>
MethodologyReportContent::synthesisAudit(const MethodologyReportData &data)
{
    // No value means that no candidates exist at all, as opposed to an audit in which some counts
    // are zero.
    if (data.synthesisCandidates.isEmpty()) {
        return std::nullopt;
    }
    SynthesisAudit audit;
    QHash<QUuid, QList<SynthesisCandidate>> groups;
    QList<QUuid> groupOrderOfArrival;
    for (const SynthesisCandidate &candidate : data.synthesisCandidates) {
        ++audit.total;
        switch (candidate.status) {
        case SynthesisCandidate::Status::accepted:
            ++audit.accepted;
            break;
        case SynthesisCandidate::Status::dismissed:
            ++audit.dismissed;
            break;
        case SynthesisCandidate::Status::pending:
            ++audit.pending;
            break;
        }
        // Must be tested before the append below, because operator[] creates the missing group and
        // the identifier would then never be recorded.
        if (!groups.contains(candidate.researchQuestionId)) {
            groupOrderOfArrival.append(candidate.researchQuestionId);
        }
        groups[candidate.researchQuestionId].append(candidate);
    }

    QHash<QUuid, Finding> findingsById;
    for (const Finding &finding : data.findings) {
        if (!findingsById.contains(finding.id)) {
            findingsById.insert(finding.id, finding);
        }
    }
    QHash<QUuid, QString> questionTexts;
    for (const ResearchQuestion &question : data.researchQuestions) {
        if (!questionTexts.contains(question.id)) {
            questionTexts.insert(question.id, question.question);
        }
    }

    QList<QUuid> order;
    // Guards against a question identifier that occurs twice, which would otherwise list the same
    // group twice.
    QSet<QUuid> placed;
    for (const ResearchQuestion &question : questionsOldestFirst(data)) {
        if (groups.contains(question.id) && !placed.contains(question.id)) {
            order.append(question.id);
            placed.insert(question.id);
        }
    }
    // Groups whose question is no longer in the data go after the known ones, so their candidates
    // still appear in the audit.
    QList<QUuid> orphans;
    for (const QUuid &id : groupOrderOfArrival) {
        if (!questionTexts.contains(id)) {
            orphans.append(id);
        }
    }
    // Sorted by the text of the identifier, so the order does not depend on how the candidates
    // arrived. The identifiers are distinct here, so a stable sort is not needed.
    std::sort(orphans.begin(), orphans.end(), [](const QUuid &left, const QUuid &right) {
        return TextService::codePointCompare(left.toString(QUuid::WithoutBraces).toUpper(),
                                             right.toString(QUuid::WithoutBraces).toUpper())
            < 0;
    });
    order += orphans;

    for (const QUuid &id : order) {
        QList<SynthesisCandidate> candidates = groups.value(id);
        stableSortNewestFirst(candidates, [](const SynthesisCandidate &candidate) { return candidate.createdAt; });
        AuditGroup group;
        group.heading = questionTexts.contains(id) ? questionTexts.value(id)
                                                   : QStringLiteral("(research question later deleted)");
        for (const SynthesisCandidate &candidate : candidates) {
            group.lines.append(synthesisAuditLine(candidate, findingsById));
        }
        audit.groups.append(std::move(group));
    }
    return audit;
}

// An accepted candidate reads, for example: Accepted — "Trust grows slowly" — 1 cited excerpt —
// model m — became Finding "Trust". Other states end after the model name.
QString MethodologyReportContent::synthesisAuditLine(const SynthesisCandidate &candidate,
                                                     const QHash<QUuid, Finding> &findingsById)
{
    QString claim = candidate.claim;
    // The cut is made in graphemes, so it does not split a character built from several code
    // units. Nothing in the line marks a shortened claim.
    if (GraphemeText::positionAfter(claim, 120) >= 0) {
        claim = GraphemeText::slice(claim, 0, 120);
    }
    QString status;
    switch (candidate.status) {
    case SynthesisCandidate::Status::pending:
        status = QStringLiteral("Pending");
        break;
    case SynthesisCandidate::Status::accepted:
        status = QStringLiteral("Accepted");
        break;
    case SynthesisCandidate::Status::dismissed:
        status = QStringLiteral("Dismissed");
        break;
    }
    const qsizetype cited = candidate.evidenceLinks.size();
    QString line = status + QStringLiteral(" — \"") + claim + QStringLiteral("\" — ") + QString::number(cited)
        + (cited == 1 ? QStringLiteral(" cited excerpt") : QStringLiteral(" cited excerpts"))
        + QStringLiteral(" — model ") + candidate.model;
    if (candidate.status == SynthesisCandidate::Status::accepted) {
        // Stands both when the candidate holds no finding identifier and when that finding is not
        // in the data.
        QString title = QStringLiteral("(finding later deleted)");
        if (candidate.acceptedFindingId && findingsById.contains(*candidate.acceptedFindingId)) {
            title = findingsById.value(*candidate.acceptedFindingId).title;
        }
        line += QStringLiteral(" — became Finding \"") + title + u'"';
    }
    return line + u'.';
}

// Leftover seconds are dropped, not rounded: 45 gives "0m" and 7325 gives "2h 2m" (7325 % 3600 =
// 125, and 125 / 60 = 2). Negative input gives "0m".
QString MethodologyReportContent::formatDuration(double seconds)
{
    const qint64 whole = std::max<qint64>(0, NumericClamp::truncatedToInt64(seconds));
    const qint64 minutes = (whole % 3600) / 60;
    if (whole < 3600) {
        return QString::number(minutes) + u'm';
    }
    return QString::number(whole / 3600) + QStringLiteral("h ") + QString::number(minutes) + u'm';
}

// UTC and a fixed locale make the text independent of the computer's settings; a late evening in
// New York may therefore show the next day.
QString MethodologyReportContent::formatDate(const QDateTime &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(date.toUTC().date(), QStringLiteral("MMM d, yyyy"));
}

// A total of zero or less returns "0%" without a decimal and avoids the division; 1 of 3 gives
// "33.3%".
QString MethodologyReportContent::formatPercentage(qint64 count, qint64 total)
{
    if (total < 1) {
        return QStringLiteral("0%");
    }
    return formatRate(double(count) / double(total) * 100.0);
}

// Expects a value already scaled to 100. The decimal separator is a point whatever the system
// locale, so 75 gives "75.0%".
QString MethodologyReportContent::formatRate(double percent)
{
    return QString::asprintf("%.1f", percent) + u'%';
}

QString MethodologyReportContent::memoTitle(const ResearchMemo &memo)
{
    return memo.title.isEmpty() ? QStringLiteral("Untitled memo") : memo.title;
}

// Six decided of eight with two pending gives "75.0% (6 of 8 AI suggestions explicitly accepted or
// rejected; 2 still awaiting review)". The closing bracket is added last because the pending part
// belongs inside it.
QString MethodologyReportContent::decisionRateText(const ReportStatistics &statistics)
{
    QString text = formatRate(statistics.researcherDecisionRate) + QStringLiteral(" (")
        + QString::number(statistics.aiDecidedCount) + QStringLiteral(" of ")
        + QString::number(statistics.aiSuggestedCount)
        + QStringLiteral(" AI suggestions explicitly accepted or rejected");
    if (statistics.aiPendingCount > 0) {
        text += QStringLiteral("; ") + QString::number(statistics.aiPendingCount)
            + QStringLiteral(" still awaiting review");
    }
    return text + u')';
}

QString MethodologyReportContent::transcriptionEngineText()
{
    return QStringLiteral("Whisper speech recognition + Quillet speaker separation (processed entirely on-device)");
}

QString MethodologyReportContent::trailIntroduction()
{
    return QStringLiteral("The entries below are working interpretations and research notes authored by the "
                          "researcher. Evidence counts describe linked coded excerpts; they are not automated "
                          "validity scores or final conclusions.");
}

// Only a count of exactly one takes the singular, so zero reads "0 accepted coded excerpts are".
QString MethodologyReportContent::queueSentence(qint64 count)
{
    return QString::number(count) + QStringLiteral(" accepted coded ")
        + (count == 1 ? QStringLiteral("excerpt is") : QStringLiteral("excerpts are"))
        + QStringLiteral(" not linked to a Finding. They are material awaiting researcher interpretation, not "
                         "evidence for a conclusion.");
}

QString MethodologyReportContent::auditIntroduction()
{
    return QStringLiteral("AI synthesis candidates were drafted locally with Ollama from accepted evidence already "
                          "linked to each research question. They became findings only when explicitly accepted by "
                          "the researcher; dismissed and pending drafts never entered the findings list.");
}

QString MethodologyReportContent::disclosureParagraph()
{
    return QStringLiteral("All AI-generated coding suggestions were reviewed, evaluated, and explicitly accepted or "
                          "rejected by the human researcher. The AI acted solely as an assistant to surface potential "
                          "themes, while the researcher maintained full editorial control and final decision-making "
                          "authority over the codebook and all code assignments.");
}

QString MethodologyReportContent::provenanceParagraph()
{
    return QStringLiteral("This project was conducted using a local-first architecture. All audio processing, "
                          "transcription, and AI-assisted coding were performed entirely on-device. No research data, "
                          "audio files, or transcripts were transmitted to cloud services or third-party APIs, "
                          "ensuring strict data privacy and confidentiality. The entire project is archived as a "
                          "single, self-contained file.");
}

// Wording for a project without suggestions, where the rate of 100 set by computeStatistics()
// rests on no actual decision.
QString MethodologyReportContent::noSuggestionsDecisionLine()
{
    return QStringLiteral("N/A (no AI suggestions were made in this project)");
}
