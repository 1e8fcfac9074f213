/*
 * Exercises the reads that follow a research question to its findings, their evidence links and
 * the cited lines, and the read that counts findings and links per question. The constructor gives
 * findings and links distinct times, because the thread's order rests on them: findings by latest
 * change, then links by age. One test adds links whose coding or line does not exist, to show that
 * the thread keeps the link and leaves the excerpt empty.
 */
#include "StoreFixture.h"

namespace {

using testing::ElementsAre;

class InquiryReadsTest : public StoreFixture
{
protected:
    // Two questions and three recordings. Question 80 is carried by findings 60 (changed last) and 61; question
    // 81 by finding 62; finding 63 is cross-cutting. Excerpt 40 is linked to both findings of question 80.
    InquiryReadsTest()
    {
        for (const QUuid &recordingId : { id(1), id(2), id(3) })
            m_database.insertRecording(recording(recordingId));
        Segment timed = segment(id(11), id(1), 0, QStringLiteral("We stay"));
        timed.words = { Word { QStringLiteral("We"), 0.0, 0.4 }, Word { QStringLiteral("stay"), 0.4, 0.9 } };
        m_database.commitTranscriptionResult(id(1), { timed }, {}, {});
        m_database.commitTranscriptionResult(id(2), { segment(id(21), id(2), 0, QStringLiteral("Elsewhere")) }, {}, {});
        m_database.insertCode(code(id(30)));
        m_database.insertCodeAssignment(assignment(id(40), id(11), id(30), 3, 7));
        m_database.insertCodeAssignment(assignment(id(41), id(21), id(30)));
        for (const auto &[questionId, hour] : { std::pair { id(80), 9 }, std::pair { id(81), 10 } })
            m_database.insertResearchQuestion(
                ResearchQuestion { questionId, QStringLiteral("Why?"), QString(), at(hour), at(hour) });
        // The change times decide the order of findings: 60 at hour 12 comes before 61 at hour 11,
        // and 62 and 63 belong to other threads or none.
        m_database.insertFinding(questionFinding(id(60), id(80), at(12)));
        m_database.insertFinding(questionFinding(id(61), id(80), at(11)));
        m_database.insertFinding(questionFinding(id(62), id(81), at(10)));
        m_database.insertFinding(finding(id(63)));
        // Link 70 is the oldest of all, yet it comes third in the thread (72, 71, 70), because its
        // finding 61 changed before 60 did.
        m_database.addFindingEvidence(link(id(70), id(61), id(40), FindingEvidence::Role::supports, {}, at(9)));
        m_database.addFindingEvidence(link(id(71), id(60), id(41), FindingEvidence::Role::complicates, {}, at(11)));
        m_database.addFindingEvidence(link(id(72), id(60), id(40), FindingEvidence::Role::context, {}, at(10)));
        m_database.addFindingEvidence(link(id(73), id(63), id(40)));
    }

    static Finding questionFinding(const QUuid &findingId, const QUuid &questionId, const QDateTime &updatedAt)
    {
        Finding carried = finding(findingId, updatedAt);
        carried.researchQuestionId = questionId;
        return carried;
    }

    static QList<QUuid> linksOf(const QuestionThread &thread)
    {
        QList<QUuid> ids;
        for (const ThreadEvidence &evidence : thread.evidence)
            ids.append(evidence.link.id);
        return ids;
    }
};

TEST_F(InquiryReadsTest, ThreadCountsAreFindingsAndEvidenceLinksPerQuestion)
{
    const QHash<QUuid, QuestionThreadCounts> counts = m_database.fetchQuestionThreadCounts();
    // The cross-cutting finding's link counts nowhere; an excerpt linked to two findings counts twice.
    EXPECT_EQ(counts.size(), 2);
    // Findings 60 and 61 make two; links 71 and 72 on the first and 70 on the second make three,
    // with excerpt 40 counted through both 70 and 72.
    EXPECT_EQ(counts.value(id(80)), (QuestionThreadCounts { 2, 3 }));
    // A question whose finding has no links still has an entry, with a zero count of links.
    EXPECT_EQ(counts.value(id(81)), (QuestionThreadCounts { 1, 0 }));
}

TEST_F(InquiryReadsTest, AThreadIsItsFindingsWithTheirEvidenceTheCitedLinesAndTheCaseCount)
{
    // A link whose coding is gone, and one whose coding lost its line, are still part of the thread.
    execute(R"(INSERT INTO "finding_evidence" ("id", "findingId", "assignmentId", "role", "note", "createdAt")
        VALUES ('00000000-0000-4000-8000-000000000074', '00000000-0000-4000-8000-000000000061',
                '00000000-0000-4000-8000-000000000049', 'supports', '', '2024-05-01 13:00:00.000'))");
    m_database.insertCodeAssignment(assignment(id(42), id(19), id(30)));
    m_database.addFindingEvidence(link(id(75), id(61), id(42), FindingEvidence::Role::supports, {}, at(14)));

    const QuestionThread thread = m_database.fetchQuestionThread(id(80));

    // Findings come back most recently changed first, so the first two here are 60 and 61, the two
    // of this question.
    const QList<Finding> findings = m_database.fetchAllFindings();
    ASSERT_EQ(thread.findings.size(), 2);
    EXPECT_EQ(thread.findings[0], findings[0]);
    EXPECT_EQ(thread.findings[1], findings[1]);
    // By finding, most recently changed first, then oldest link first.
    EXPECT_THAT(linksOf(thread), ElementsAre(id(72), id(71), id(70), id(74), id(75)));
    EXPECT_EQ(thread.evidence[0].link, m_database.fetchEvidence(id(60)).at(0));
    // Stops the test before the optional excerpt is dereferenced below.
    ASSERT_TRUE(thread.evidence[0].excerpt);
    EXPECT_EQ(thread.evidence[0].excerpt->assignment, *m_database.fetchCodeAssignment(id(40)));
    // The thread's lines come without word timings, so the stored line has to lose its own before
    // the two can be equal.
    Segment stored = *m_database.fetchSegment(id(11));
    stored.words.clear();
    EXPECT_EQ(thread.evidence[0].excerpt->line, stored);
    EXPECT_EQ(thread.evidence[1].excerpt->line.recordingId, id(2));
    EXPECT_FALSE(thread.evidence[3].excerpt);
    EXPECT_FALSE(thread.evidence[4].excerpt);
    // Counts every recording in the study, not the two that the evidence reaches; the unknown
    // question below gets the same three.
    EXPECT_EQ(thread.recordingCount, 3);

    const QuestionThread unknown = m_database.fetchQuestionThread(id(99));
    EXPECT_TRUE(unknown.findings.isEmpty() && unknown.evidence.isEmpty());
    EXPECT_EQ(unknown.recordingCount, 3);
}

} // namespace
