/*
 * Exercises the reads that offer accepted excerpts as evidence: those no finding cites, those one
 * given finding does not cite, and the count of all that could be offered. The constructor builds
 * a mix of cited, uncited, pending, rejected and line-less codings. The tests then delete rows
 * with raw SQL to reach the states where nothing is cited or nothing is coded, so the order of
 * statements inside a test matters.
 */
#include "StoreFixture.h"

namespace {

using testing::ElementsAre;

class FindingsReadsTest : public StoreFixture
{
protected:
    // Two recordings; accepted excerpts on both (one line timed), a pending and a rejected suggestion, an accepted
    // excerpt whose line is gone, and evidence: finding 60 cites 40 and 42, finding 61 cites 41.
    FindingsReadsTest()
    {
        m_database.insertRecording(recording(id(1)));
        m_database.insertRecording(recording(id(2)));
        Segment timed = segment(id(11), id(1), 0, QStringLiteral("We stay"));
        timed.words = { Word { QStringLiteral("We"), 0.0, 0.4 }, Word { QStringLiteral("stay"), 0.4, 0.9 } };
        m_database.commitTranscriptionResult(
            id(1), { timed, segment(id(12), id(1), 5), segment(id(13), id(1), 9), segment(id(14), id(1), 12) }, {}, {});
        m_database.commitTranscriptionResult(id(2), { segment(id(21), id(2), 0), segment(id(22), id(2), 1) }, {}, {});
        m_database.insertCode(code(id(30)));
        // The accepted codings that keep their lines are stored as 44, 42, 40, 41, while reading
        // order is 40, 41, 42, 44.
        m_database.insertCodeAssignment(assignment(id(44), id(21), id(30)));
        m_database.insertCodeAssignment(assignment(id(42), id(13), id(30)));
        m_database.insertCodeAssignment(assignment(id(40), id(11), id(30), 3, 7));
        m_database.insertCodeAssignment(assignment(id(41), id(12), id(30)));
        m_database.insertCodeAssignment(assignment(id(43), id(12), id(30), 0, 5, CodeAssignmentStatus::pending));
        m_database.insertCodeAssignment(assignment(id(45), id(22), id(30), 0, 5, CodeAssignmentStatus::rejected));
        m_database.insertCodeAssignment(assignment(id(46), id(14), id(30)));
        // Leaves assignment 46 accepted but pointing at no line. It therefore has to be dropped
        // for want of a line, not because of its status.
        execute(R"(DELETE FROM "segment" WHERE "id" = '00000000-0000-4000-8000-000000000014')");
        m_database.insertFinding(finding(id(60)));
        m_database.insertFinding(finding(id(61)));
        m_database.addFindingEvidence(link(id(70), id(60), id(40)));
        m_database.addFindingEvidence(link(id(71), id(60), id(42), FindingEvidence::Role::complicates));
        m_database.addFindingEvidence(link(id(72), id(61), id(41), FindingEvidence::Role::context));
    }

    static QList<QUuid> assignmentsOf(const QList<Excerpt> &excerpts)
    {
        QList<QUuid> ids;
        for (const Excerpt &excerpt : excerpts)
            ids.append(excerpt.assignment.id);
        return ids;
    }
};

TEST_F(FindingsReadsTest, ExcerptsNoLinkCitesWaitInReadingOrderWithTheirLinesButNoWords)
{
    // Accepted, uncited, with a line: 44 only (pending, rejected and line-less ones never count).
    EXPECT_THAT(assignmentsOf(m_database.fetchUnlinkedExcerpts()), ElementsAre(id(44)));
    // With every link gone, the three cited excerpts join 44, and the unlinked read has to equal
    // the general one.
    execute(R"(DELETE FROM "finding_evidence")");
    const QList<Excerpt> all = m_database.fetchUnlinkedExcerpts();
    // By recording, then by line, whatever the order they were coded in.
    EXPECT_THAT(assignmentsOf(all), ElementsAre(id(40), id(41), id(42), id(44)));
    EXPECT_EQ(all, m_database.fetchExcerpts()) << "the same excerpts, lines and order as the general read";
    EXPECT_TRUE(all.first().line.words.isEmpty());
    EXPECT_EQ(all.first().line.text, QStringLiteral("We stay"));
}

TEST_F(FindingsReadsTest, AFindingCanTakeWhatItDoesNotCiteItselfAndTheCountBoundsIt)
{
    const struct
    {
        const char *name;
        QUuid findingId;
        QList<QUuid> expected;
    } rows[] = {
        { "cites two", id(60), { id(41), id(44) } },
        { "another finding's excerpts stay available", id(61), { id(40), id(42), id(44) } },
        { "a finding with no links", id(99), { id(40), id(41), id(42), id(44) } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(assignmentsOf(m_database.fetchAttachableExcerpts(row.findingId)), row.expected);
    }
    // Five codings are accepted, but 46 has no line and is left out, so the count equals the
    // longest list that can be offered, the four for a finding with no links.
    EXPECT_EQ(m_database.countAcceptedExcerpts(), 4);
    execute(R"(DELETE FROM "code_assignment")");
    EXPECT_EQ(m_database.countAcceptedExcerpts(), 0);
    EXPECT_TRUE(m_database.fetchAttachableExcerpts(id(99)).isEmpty());
}

} // namespace
