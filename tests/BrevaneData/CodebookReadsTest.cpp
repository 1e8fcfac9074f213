/*
 * Checks the queries that summarise a codebook: assignments per code, a line's place in its
 * recording, line texts across recordings, and the evidence that rests on given codes. The
 * constructor stores two recordings, and each test adds the codes, assignments and findings it
 * needs. A line's place and its stored number are different things here: one query closes the gaps
 * between numbers, while another orders by the numbers as they are.
 */
#include "StoreFixture.h"

namespace {

using testing::ElementsAre;

class CodebookReadsTest : public StoreFixture
{
protected:
    // Recording 1 holds lines numbered 0, 5, 9 and 12 (edits leave gaps), stored out of reading order; recording 2
    // holds lines 0 and 1.
    CodebookReadsTest()
    {
        m_database.insertRecording(recording(id(1)));
        m_database.insertRecording(recording(id(2)));
        // The lines go in as 13, 11, 14, 12, so a query that relied on the order of insertion
        // would give them wrongly.
        m_database.commitTranscriptionResult(
            id(1),
            { segment(id(13), id(1), 9, QStringLiteral("a9")), segment(id(11), id(1), 0, QStringLiteral("a0")),
              segment(id(14), id(1), 12, QStringLiteral("a12")), segment(id(12), id(1), 5, QStringLiteral("a5")) },
            {}, {});
        m_database.commitTranscriptionResult(
            id(2), { segment(id(21), id(2), 0, QStringLiteral("b0")), segment(id(22), id(2), 1, QStringLiteral("b1")) },
            {}, {});
    }
};

TEST_F(CodebookReadsTest, CountsEveryAssignmentOfEveryStatusByCode)
{
    m_database.insertCode(code(id(30)));
    m_database.insertCode(code(id(31)));
    m_database.insertCode(code(id(32)));
    m_database.insertCodeAssignment(assignment(id(40), id(11), id(30)));
    m_database.insertCodeAssignment(assignment(id(41), id(12), id(30), 0, 2, CodeAssignmentStatus::pending));
    m_database.insertCodeAssignment(assignment(id(42), id(21), id(30), 0, 2, CodeAssignmentStatus::rejected));
    m_database.insertCodeAssignment(assignment(id(43), id(21), id(31)));
    // Coding left behind by a code removed outside the store still counts under its id.
    m_database.insertCode(code(id(33)));
    m_database.insertCodeAssignment(assignment(id(44), id(22), id(33)));
    // SQL is used because deleteCodePromotingChildren would take the assignment along with the
    // code.
    execute(R"(DELETE FROM "code" WHERE "id" = '00000000-0000-4000-8000-000000000033')");

    const QHash<QUuid, qint64> counts = m_database.fetchCodeAssignmentCounts();
    EXPECT_EQ(counts, (QHash<QUuid, qint64> { { id(30), 3 }, { id(31), 1 }, { id(33), 1 } }));
    // A code with no assignments has no entry at all, so whoever reads the counts must take a
    // missing key as zero.
    EXPECT_FALSE(counts.contains(id(32)));
}

TEST_F(CodebookReadsTest, LineNumbersCountPlacesWithoutTheGapsEditsLeave)
{
    // A place is the count of lines before it in the whole recording, not among the lines asked
    // for: 13 is numbered 9 and follows 0 and 5, so it gets 2 even when asked for without them.
    const struct
    {
        const char *name;
        QList<QUuid> asked;
        QHash<QUuid, qint64> expected;
    } rows[] = {
        { "every line of one recording",
          { id(14), id(11), id(13), id(12) },
          { { id(11), 0 }, { id(12), 1 }, { id(13), 2 }, { id(14), 3 } } },
        { "some lines of two recordings", { id(22), id(13) }, { { id(22), 1 }, { id(13), 2 } } },
        { "a line twice and one not stored", { id(12), id(12), id(99) }, { { id(12), 1 } } },
        { "nothing asked", {}, {} },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_database.fetchLineNumbers(row.asked), row.expected);
    }

    // A merge and a split change the places of the lines after them, whatever numbers they leave.
    m_database.mergeSegments(id(11), id(12));
    // The merge leaves 11 first and puts 13 at place 1; the split then fills places 1 and 2 and
    // pushes 14 to 3. The halves' ids come from the result, so the test doesn't depend on which
    // half, if either, keeps the old one.
    const auto [left, right] = m_database.splitSegment(id(13), 1);
    const QHash<QUuid, qint64> after = m_database.fetchLineNumbers({ id(11), left.id, right.id, id(14) });
    EXPECT_EQ(after, (QHash<QUuid, qint64> { { id(11), 0 }, { left.id, 1 }, { right.id, 2 }, { id(14), 3 } }));
}

TEST_F(CodebookReadsTest, LineTextsInterleaveRecordingsByPositionAndKeepStoredOrderWithin)
{
    // The order is by stored number, so b1 (1) comes before a5 (5). By place both would be 1, and
    // the tie would put a5 first.
    EXPECT_THAT(m_database.fetchLineTextsByPosition(),
                ElementsAre(QStringLiteral("a0"), QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("a5"),
                            QStringLiteral("a9"), QStringLiteral("a12")));

    // Equal positions in two recordings: the one stored first comes first.
    m_database.insertRecording(recording(id(3)));
    m_database.commitTranscriptionResult(id(3), { segment(id(31), id(3), 0, QStringLiteral("c0")) }, {}, {});
    EXPECT_THAT(m_database.fetchLineTextsByPosition().mid(0, 3),
                ElementsAre(QStringLiteral("a0"), QStringLiteral("b0"), QStringLiteral("c0")));
}

TEST_F(CodebookReadsTest, EvidenceCitingCodesCountsItemsAndDistinctFindings)
{
    // Code 30: two assignments (one pending), cited by findings 50 and 51; code 31: one assignment cited by finding
    // 50; code 32: coding nobody cites.
    for (const int codeNumber : { 30, 31, 32 })
        m_database.insertCode(code(id(codeNumber)));
    m_database.insertCodeAssignment(assignment(id(40), id(11), id(30)));
    m_database.insertCodeAssignment(assignment(id(41), id(12), id(30), 0, 2, CodeAssignmentStatus::pending));
    m_database.insertCodeAssignment(assignment(id(42), id(21), id(31)));
    m_database.insertCodeAssignment(assignment(id(43), id(22), id(32)));
    m_database.insertFinding(finding(id(50)));
    m_database.insertFinding(finding(id(51)));
    m_database.addFindingEvidence(link(id(60), id(50), id(40)));
    m_database.addFindingEvidence(link(id(61), id(51), id(40)));
    m_database.addFindingEvidence(link(id(62), id(51), id(41)));
    m_database.addFindingEvidence(link(id(63), id(50), id(42)));

    // Each expectation gives evidence items, then distinct findings. Code 30 has items 60, 61 and
    // 62 from findings 50 and 51: 3 and 2. Code 31 adds item 63, but finding 50 is already
    // counted, so both codes give 4 and 2, where summing per code would give 3 findings.
    const struct
    {
        const char *name;
        QList<QUuid> codes;
        CitedEvidenceCount expected;
    } rows[] = {
        { "one code, evidence of any status, two findings", { id(30) }, { 3, 2 } },
        { "two codes citing one finding count it once", { id(30), id(31) }, { 4, 2 } },
        { "coding nobody cites", { id(32) }, { 0, 0 } },
        { "a code not stored", { id(99) }, { 0, 0 } },
        { "no codes", {}, { 0, 0 } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_database.fetchEvidenceCitingCodes(row.codes), row.expected);
    }
}

} // namespace
