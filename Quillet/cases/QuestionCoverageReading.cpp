/*
 * Joins a question's coverage rows with their recordings and profiles, then derives the texts and
 * rows the coverage screen shows. The constructor does the joining and sorting once; the other
 * methods filter or map that sorted list, so their rows keep its order. Totals and sentences are
 * taken from the untouched coverage instead, and may therefore count rows the joined list lacks.
 */
#include "QuestionCoverageReading.h"

#include <BrevaneModel/TextService.h>

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace {

// The class is no QObject and has no tr() of its own, so its texts are looked up under the fixed
// context "CaseComparison". Translations filed under another context would not be found.
QString translated(const char *text)
{
    return QCoreApplication::translate("CaseComparison", text);
}

// The sort rank, where the lowest comes first. Complications win over the amount of evidence: one
// complication beside five supports gives 0, three pieces of evidence without a complication give
// 1, and no evidence gives 2.
int groupOf(const QuestionCoverageCase &questionCase)
{
    if (questionCase.row.complicationCount > 0)
        return 0;
    return questionCase.evidenceCount() >= 1 ? 1 : 2;
}

} // namespace

QuestionCoverageReading::QuestionCoverageReading(const ResearchQuestion &question,
                                                 const ResearchQuestionCaseCoverage &coverage,
                                                 const QList<Recording> &recordings,
                                                 const QList<InterviewProfile> &profiles)
    : m_question(question)
    , m_coverage(coverage)
{
    // Both hashes point into the caller's lists and serve only during construction; what is kept
    // is copied into m_cases. If an id occurs twice, the later entry replaces the earlier one.
    QHash<QUuid, const Recording *> recordingById;
    for (const Recording &recording : recordings)
        recordingById.insert(recording.id, &recording);
    QHash<QUuid, const InterviewProfile *> profileByRecording;
    for (const InterviewProfile &profile : profiles)
        profileByRecording.insert(profile.recordingId, &profile);

    for (const ResearchQuestionCaseCoverage::Case &row : coverage.cases) {
        // A missing key yields a null pointer, so an unknown recording skips the row, while an
        // unknown profile below merely leaves the case unprofiled.
        const Recording *recording = recordingById.value(row.recordingID);
        if (!recording)
            continue;
        QuestionCoverageCase questionCase { row, *recording, std::nullopt };
        if (const InterviewProfile *profile = profileByRecording.value(recording->id))
            questionCase.profile = *profile;
        m_cases.append(questionCase);
    }
    // Stable, so that cases of the same group whose names compare equal stay in the order of the
    // coverage.
    std::stable_sort(m_cases.begin(), m_cases.end(),
                     [](const QuestionCoverageCase &left, const QuestionCoverageCase &right) {
                         if (groupOf(left) != groupOf(right))
                             return groupOf(left) < groupOf(right);
                         return TextService::localizedCaseInsensitiveCompare(left.caseName(), right.caseName()) < 0;
                     });
}

QList<QuestionCoverageCase> QuestionCoverageReading::counterCases() const
{
    QList<QuestionCoverageCase> counter;
    // The same test that gives rank 0 in groupOf, so these are the leading cases of the sorted
    // list. Change both together.
    std::copy_if(m_cases.cbegin(), m_cases.cend(), std::back_inserter(counter),
                 [](const QuestionCoverageCase &questionCase) { return questionCase.row.complicationCount > 0; });
    return counter;
}

QList<QuestionCoverageCase> QuestionCoverageReading::openCases() const
{
    QList<QuestionCoverageCase> open;
    // The opposite of the test for one or more pieces of evidence in groupOf.
    std::copy_if(m_cases.cbegin(), m_cases.cend(), std::back_inserter(open),
                 [](const QuestionCoverageCase &questionCase) { return questionCase.evidenceCount() <= 0; });
    return open;
}

QString QuestionCoverageReading::heroCount() const
{
    // With three represented cases among five coverage rows this reads "3 / 5", even if one of the
    // five has no recording and is absent from m_cases.
    return QStringLiteral("%1 / %2").arg(m_coverage.representedCaseCount()).arg(m_coverage.cases.size());
}

QString QuestionCoverageReading::summaryText() const
{
    // The first matching sentence wins, from the most pressing reading down. Two counter cases and
    // one open case give the combined text; the same two with no open case give the second.
    const bool counter = m_coverage.counterEvidenceCaseCount() >= 1;
    const bool open = m_coverage.openCaseCount() >= 1;
    if (counter && open)
        return translated("The current reading has both limiting material and open cases. Preserve the tension, "
                          "then decide where a deliberate re-read is most useful.");
    if (counter)
        return translated("This question already has material that limits or challenges one or more findings. Keep "
                          "it adjacent to supporting evidence.");
    if (open)
        return translated("Some cases have not entered this question\u2019s evidence trail. Treat them as "
                          "invitations to look, not evidence of absence.");
    if (m_coverage.oneSidedCaseCount() >= 1)
        return translated("Every current case is represented, but some carry only supporting material. Search "
                          "deliberately for qualifications before settling the reading.");
    return translated("Current cases are represented through contextual material. Decide whether the question "
                      "needs supporting or limiting excerpts.");
}

QString QuestionCoverageReading::icon() const
{
    // Tested in the same order as iconTint and summaryText. With both counter and open cases the
    // branch icon is shown, in danger. Reordering one of the three would make them disagree.
    if (m_coverage.counterEvidenceCaseCount() >= 1)
        return QStringLiteral("arrow.triangle.branch");
    if (m_coverage.openCaseCount() >= 1)
        return QStringLiteral("circle.dashed");
    return QStringLiteral("square.grid.2x2.fill");
}

QuestionCoverageReading::IconTint QuestionCoverageReading::iconTint() const
{
    if (m_coverage.counterEvidenceCaseCount() >= 1)
        return IconTint::danger;
    if (m_coverage.openCaseCount() >= 1)
        return IconTint::accent;
    return IconTint::success;
}

QString QuestionCoverageReading::counterTitle() const
{
    return translated("%1 exact excerpts currently complicate a finding under this question.")
        .arg(m_coverage.counterEvidenceExcerptCount());
}

QString QuestionCoverageReading::openTitle() const
{
    // Counted on the coverage, so the number can exceed the rows openRows returns when a recording
    // is missing.
    return translated("%1 cases have no linked evidence for this question yet.").arg(m_coverage.openCaseCount());
}

// Fills what the three lists share. The caller still has to set the action title and, where there
// is one, the segment to open.
CaseComparisonRow QuestionCoverageReading::baseRow(const QuestionCoverageCase &questionCase)
{
    CaseComparisonRow row;
    row.recordingId = questionCase.recording.id;
    row.caseName = questionCase.caseName();
    row.displayName = questionCase.recording.displayName;
    row.isUnprofiled = !questionCase.profile;
    row.attributeLine = CaseNaming::attributeLine(questionCase.profile);
    row.supportCount = questionCase.row.supportCount;
    row.complicationCount = questionCase.row.complicationCount;
    row.contextCount = questionCase.row.contextCount;
    row.tint = CaseNaming::tintOf(row.supportCount, row.complicationCount, row.contextCount);
    // Limiting material outranks representation: four supports and one complication still give the
    // danger tint.
    if (row.complicationCount > 0)
        row.actionTint = CaseComparisonRow::ActionTint::danger;
    else if (row.isRepresented())
        row.actionTint = CaseComparisonRow::ActionTint::accent;
    else
        row.actionTint = CaseComparisonRow::ActionTint::inkSoft;
    return row;
}

QList<CaseComparisonRow> QuestionCoverageReading::counterRows() const
{
    QList<CaseComparisonRow> rows;
    for (const QuestionCoverageCase &questionCase : counterCases()) {
        CaseComparisonRow row = baseRow(questionCase);
        row.actionTitle = translated("Open Limiting Material");
        // Aims at the first limiting excerpt, and falls back to the case's first segment if the
        // coverage names none.
        row.segmentId = questionCase.row.firstComplicationSegmentID ? questionCase.row.firstComplicationSegmentID
                                                                    : questionCase.row.firstSegmentID;
        rows.append(row);
    }
    return rows;
}

QList<CaseComparisonRow> QuestionCoverageReading::openRows() const
{
    QList<CaseComparisonRow> rows;
    for (const QuestionCoverageCase &questionCase : openCases()) {
        CaseComparisonRow row = baseRow(questionCase);
        row.actionTitle = translated("Open Interview");
        rows.append(row);
    }
    return rows;
}

QList<CaseComparisonRow> QuestionCoverageReading::ledgerRows() const
{
    QList<CaseComparisonRow> rows;
    for (const QuestionCoverageCase &questionCase : m_cases) {
        CaseComparisonRow row = baseRow(questionCase);
        row.actionTitle = row.isRepresented() ? translated("Open Material") : translated("Open Interview");
        // The first segment of whatever kind, so a counter case may open at another line from the
        // ledger than from its own section.
        row.segmentId = questionCase.row.firstSegmentID;
        rows.append(row);
    }
    return rows;
}
