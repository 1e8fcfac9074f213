/*
 * Checks the exact CSV text built from synthesis candidates and the research questions they belong
 * to. The first test candidate is pending, the second accepted and the third dismissed, and the
 * comparison covers whole rows, so a change in column order, quoting, time format or id format
 * shows up at once. Rows follow the order in which the candidates are passed, and each candidate
 * finds its question text through its question id.
 */
#include "QtPrinters.h"
#include <BrevaneExport/SynthesisAuditFormatter.h>

#include <gmock/gmock.h>

namespace {

// Kept apart from the rows because it is also the complete output when there are no candidates.
const QString header = QStringLiteral("candidate_id,research_question,status,accepted_finding_id,model,created_at,"
                                      "decided_at,evidence_assignment_ids,claim,uncertainty,decision_note");

// Gives every row the same id, claim, model and creation time, so rows differ only in what a test
// sets afterwards. The 874 milliseconds are there to be dropped: 14:05:09.874 must print as
// 14:05:09Z, not round up to 14:05:10Z.
SynthesisCandidate candidate(const QUuid &questionId, SynthesisCandidate::Status status)
{
    SynthesisCandidate value;
    value.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    value.researchQuestionId = questionId;
    value.claim = QStringLiteral("Cost matters");
    value.uncertainty = QStringLiteral("Few cases");
    value.model = QStringLiteral("qwen2.5:3b");
    value.status = status;
    value.createdAt = QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 874), Qt::UTC);
    return value;
}

TEST(SynthesisAuditFormatterTest, WritesEveryCandidateWithItsDecision)
{
    const ResearchQuestion question { QUuid::createUuid(), QStringLiteral("Why do people stay?"), QString(), {}, {} };

    SynthesisCandidate pending = candidate(question.id, SynthesisCandidate::Status::pending);
    // A comma, quotes and a line feed each force the field into quotes, and inner quotes are
    // doubled. The bare line feed stays inside the field and does not disturb the split on CRLF
    // below.
    pending.claim = QStringLiteral("Cost, \"mostly\"\nand time");

    SynthesisCandidate accepted = candidate(question.id, SynthesisCandidate::Status::accepted);
    accepted.acceptedFindingId = QUuid(QStringLiteral("{7c9e6679-7425-40de-944b-e07fc1f90ae7}"));
    accepted.decidedAt = QDateTime(QDate(2025, 3, 2), QTime(8, 0, 1, 500), Qt::UTC);
    accepted.decisionNote = QStringLiteral("Checked");
    // Three links show that the ids share one field, joined by semicolons in the order they were
    // appended.
    for (const char *id : { "{00000000-0000-0000-0000-0000000000a1}", "{00000000-0000-0000-0000-0000000000b2}",
                            "{00000000-0000-0000-0000-0000000000c3}" }) {
        accepted.evidenceLinks.append({ QUuid(QString::fromLatin1(id)), SynthesisCandidate::EvidenceRole::supports });
    }

    // This question id is never passed to the formatter, so the row must survive with a
    // placeholder for the question text.
    SynthesisCandidate dismissed = candidate(QUuid::createUuid(), SynthesisCandidate::Status::dismissed);
    // One hour ahead of UTC: 23:59:59 local has to come out as 22:59:59Z.
    dismissed.decidedAt = QDateTime(QDate(2025, 3, 3), QTime(23, 59, 59), Qt::OffsetFromUTC, 3600);

    const QStringList lines
        = SynthesisAuditFormatter::csv({ pending, accepted, dismissed }, { question }).split(QStringLiteral("\r\n"));
    // Three rows and a header make four parts only if no CRLF follows the last row. The check is
    // fatal because the indexes below depend on it.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1],
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E,Why do people stay?,pending,,qwen2.5:3b,"
                             "2025-03-01T14:05:09Z,,,\"Cost, \"\"mostly\"\"\nand time\",Few cases,"));
    EXPECT_EQ(lines[2],
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E,Why do people stay?,accepted,"
                             "7C9E6679-7425-40DE-944B-E07FC1F90AE7,qwen2.5:3b,2025-03-01T14:05:09Z,"
                             "2025-03-02T08:00:01Z,00000000-0000-0000-0000-0000000000A1;"
                             "00000000-0000-0000-0000-0000000000B2;00000000-0000-0000-0000-0000000000C3,"
                             "Cost matters,Few cases,Checked"));
    EXPECT_EQ(lines[3],
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E,(research question later deleted),"
                             "dismissed,,qwen2.5:3b,2025-03-01T14:05:09Z,2025-03-03T22:59:59Z,,"
                             "Cost matters,Few cases,"));
    EXPECT_EQ(SynthesisAuditFormatter::csv({}, { question }), header);
}

} // namespace
