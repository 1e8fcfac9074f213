/*
 * Exercises the database reads that return coded excerpts, transcript lines with their neighbours,
 * and the evidence attached to findings. The fixture's constructor stores every row before a test
 * body runs, with lines, codings and links entered in a different order from the one expected
 * back, so the expected lists show the order each read imposes. The tests change nothing
 * afterwards; they compare lists of ids for membership and order, and whole rows where content
 * matters.
 */
#include "StoreFixture.h"

#include <QSet>

namespace {

using testing::ElementsAre;

class ExcerptReadsTest : public StoreFixture
{
protected:
    // Two recordings; the first has lines numbered 0, 5, 9 (edits leave gaps) with word timings; excerpts of two
    // codes, one phrase-level, one pending, and evidence on two findings.
    ExcerptReadsTest()
    {
        m_database.insertRecording(recording(id(1)));
        m_database.insertRecording(recording(id(2)));
        // Only this line carries word timings, so it is the one that shows whether a read leaves
        // them out.
        Segment timed = segment(id(11), id(1), 0, QStringLiteral("We stay"));
        timed.words = { Word { QStringLiteral("We"), 0.0, 0.4 }, Word { QStringLiteral("stay"), 0.4, 0.9 } };
        m_database.commitTranscriptionResult(
            id(1), { timed, segment(id(12), id(1), 5, QStringLiteral("for")), segment(id(13), id(1), 9) }, {}, {});
        m_database.commitTranscriptionResult(id(2), { segment(id(21), id(2), 0, QStringLiteral("Elsewhere")) }, {}, {});
        m_database.insertCode(code(id(30)));
        m_database.insertCode(code(id(31)));
        // Assignment 41 sits on the line numbered 5 but is stored before 40, on the line numbered
        // 0. Storage order would give 41, 40; reading order gives 40, 41.
        m_database.insertCodeAssignment(assignment(id(41), id(12), id(30), 0, 3));
        m_database.insertCodeAssignment(assignment(id(40), id(11), id(30), 3, 7));
        m_database.insertCodeAssignment(assignment(id(42), id(21), id(31)));
        m_database.insertCodeAssignment(assignment(id(43), id(13), id(31), 0, 5, CodeAssignmentStatus::pending));
        m_database.insertFinding(finding(id(60)));
        m_database.insertFinding(finding(id(61)));
        // By time alone the links would run 70, 71, 72 (hours 9, 10, 11). Grouped by finding first
        // they run 70, 72, 71, which is what the evidence test expects.
        m_database.addFindingEvidence(link(id(71), id(61), id(40), FindingEvidence::Role::supports, {}, at(10)));
        m_database.addFindingEvidence(link(id(72), id(60), id(42), FindingEvidence::Role::context, {}, at(11)));
        m_database.addFindingEvidence(link(id(70), id(60), id(40), FindingEvidence::Role::supports, {}, at(9)));
    }

    static QList<QUuid> assignmentsOf(const QList<Excerpt> &excerpts)
    {
        QList<QUuid> ids;
        for (const Excerpt &excerpt : excerpts)
            ids.append(excerpt.assignment.id);
        return ids;
    }
};

TEST_F(ExcerptReadsTest, ExcerptsComeWithTheirLinesInReadingOrderAndEveryFilterHolds)
{
    const QList<Excerpt> all = m_database.fetchExcerpts();
    // Accepted only, by recording and line (not in the order they were coded).
    EXPECT_THAT(assignmentsOf(all), ElementsAre(id(40), id(41), id(42)));
    EXPECT_EQ(all[0].assignment, *m_database.fetchCodeAssignment(id(40)));
    Segment stored = *m_database.fetchSegment(id(11));
    EXPECT_EQ(stored.words.size(), 2);
    stored.words.clear();
    EXPECT_EQ(all[0].line, stored); // all of the line but its word timings

    const struct
    {
        const char *name;
        ExcerptQuery query;
        QList<QUuid> expected;
    } rows[] = {
        { "one code", { true, QSet<QUuid> { id(31) }, {}, {} }, { id(42) } },
        { "with suggestions", { false, QSet<QUuid> { id(31) }, {}, {} }, { id(43), id(42) } },
        { "assignments", { true, {}, QSet<QUuid> { id(42), id(41), id(99) }, {} }, { id(41), id(42) } },
        { "code and assignments", { true, QSet<QUuid> { id(30) }, QSet<QUuid> { id(40), id(42) }, {} }, { id(40) } },
        { "recording", { true, {}, {}, id(2) }, { id(42) } },
        { "no codes at all", { true, QSet<QUuid> {}, {}, {} }, {} },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(assignmentsOf(m_database.fetchExcerpts(row.query)), row.expected);
    }
}

TEST_F(ExcerptReadsTest, LinesAndTheirNeighboursAreReadWithoutWordsAcrossGapsInNumbering)
{
    const QList<Segment> lines = m_database.fetchLines({ id(21), id(99), id(12), id(11) });
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].id, id(11));
    EXPECT_TRUE(lines[0].words.isEmpty());
    EXPECT_EQ(lines[1].id, id(12));
    EXPECT_EQ(lines[2].id, id(21));

    // The unknown id 99 gets no entry, so four ids asked for give three contexts.
    const QHash<QUuid, SegmentContext> contexts = m_database.fetchLineContexts({ id(12), id(11), id(21), id(99) });
    EXPECT_EQ(contexts.size(), 3);
    // Neighbours are found by order, not by number plus or minus one: around the line numbered 5
    // they are 0 and 9.
    EXPECT_EQ(contexts[id(12)].previous->id, id(11));
    EXPECT_EQ(contexts[id(12)].next->id, id(13));
    EXPECT_TRUE(contexts[id(12)].previous->words.isEmpty());
    EXPECT_FALSE(contexts[id(11)].previous);
    EXPECT_FALSE(contexts[id(21)].previous);
    EXPECT_FALSE(contexts[id(21)].next);
}

TEST_F(ExcerptReadsTest, AllEvidenceIsReadOnceByFindingOldestFirst)
{
    QList<QUuid> links;
    for (const FindingEvidence &link : m_database.fetchAllEvidence())
        links.append(link.id);
    EXPECT_THAT(links, ElementsAre(id(70), id(72), id(71)));
    QList<FindingEvidence> perFinding = m_database.fetchEvidence(id(60));
    perFinding.append(m_database.fetchEvidence(id(61)));
    EXPECT_EQ(m_database.fetchAllEvidence(), perFinding);
}

} // namespace
