/*
 * Exercises the reads behind a summary of the whole study: totals, evidence tallied per finding,
 * coding tallied by where it lies, the first accepted excerpts, and transcript lines. One
 * constructor stores a study that includes codings and links whose line, code or excerpt does not
 * exist, and each test states which of those its read still counts. These choices differ between
 * reads: the overview counts an accepted coding without a line, while the excerpt list leaves it
 * out. Only the damage test writes after setup.
 */
#include "StoreFixture.h"

#include <BrevaneData/DataConversionError.h>

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

class OverviewReadsTest : public StoreFixture
{
protected:
    // Three interviews, the third without a transcript. Coding of two codes in every status, two accepted excerpts
    // on one line, one whose line is gone and one whose code is gone; evidence on two findings, one link citing an
    // excerpt that is gone and one citing an excerpt whose line is gone.
    OverviewReadsTest()
    {
        // The loop variable hides the fixture's recording() function, so the call has to name its
        // class.
        for (int recording = 1; recording <= 3; ++recording)
            m_database.insertRecording(StoreFixture::recording(id(recording)));
        Segment first = segment(id(11), id(1), 0, QStringLiteral("We stay"));
        first.speakerId = id(81);
        first.words = { Word { QStringLiteral("We"), 0.0, 0.4 }, Word { QStringLiteral("stay"), 0.4, 0.9 } };
        Segment second = segment(id(12), id(1), 4, QStringLiteral("for the night"));
        second.speakerId = id(82);
        Segment elsewhere = segment(id(21), id(2), 0, QStringLiteral("Elsewhere"));
        elsewhere.speakerId = id(83);
        m_database.commitTranscriptionResult(id(1),
                                             { first, second, segment(id(13), id(1), 7), segment(id(14), id(1), 9) },
                                             { speaker(id(81), id(1)), speaker(id(82), id(1)) }, {});
        m_database.commitTranscriptionResult(id(2), { elsewhere }, { speaker(id(83), id(2)) }, {});
        m_database.insertCode(code(id(30)));
        m_database.insertCode(code(id(31)));
        // Stored in this order, which is not the order of their lines.
        m_database.insertCodeAssignment(assignment(id(45), id(12), id(30), 0, 3));
        m_database.insertCodeAssignment(assignment(id(40), id(11), id(30)));
        m_database.insertCodeAssignment(assignment(id(41), id(11), id(30), 3, 7));
        m_database.insertCodeAssignment(assignment(id(42), id(21), id(31)));
        m_database.insertCodeAssignment(assignment(id(43), id(13), id(31), 0, 5, CodeAssignmentStatus::pending));
        m_database.insertCodeAssignment(assignment(id(44), id(13), id(30), 0, 5, CodeAssignmentStatus::rejected));
        m_database.insertCodeAssignment(assignment(id(46), id(99), id(30)));
        m_database.insertCodeAssignment(assignment(id(47), id(21), id(39)));

        m_database.insertFinding(finding(id(60), at(10)));
        m_database.insertFinding(finding(id(61), at(11)));
        m_database.insertFinding(finding(id(62), at(8)));
        m_database.addFindingEvidence(link(id(70), id(60), id(40)));
        m_database.addFindingEvidence(link(id(71), id(60), id(41)));
        m_database.addFindingEvidence(link(id(72), id(60), id(42), FindingEvidence::Role::complicates));
        m_database.addFindingEvidence(link(id(73), id(60), id(46), FindingEvidence::Role::context));
        m_database.addFindingEvidence(link(id(74), id(61), id(43), FindingEvidence::Role::context));
        // Stores a link on finding 60 that cites coding 98, which no row has.
        execute("INSERT INTO finding_evidence (id, findingId, assignmentId, role, note, createdAt) VALUES "
                "('00000000-0000-4000-8000-000000000075', '00000000-0000-4000-8000-000000000060', "
                "'00000000-0000-4000-8000-000000000098', 'supports', '', '2024-05-01 09:00:00.000')");

        // The later question is stored first, so a read in storage order would return 51 before
        // 50.
        ResearchQuestion later { id(51), QStringLiteral("Later"), QString(), at(12), at(12) };
        ResearchQuestion earlier { id(50), QStringLiteral("Earlier"), QStringLiteral("Focus"), at(9), at(9) };
        m_database.insertResearchQuestion(later);
        m_database.insertResearchQuestion(earlier);
        m_database.saveInterviewProfile(InterviewProfile { id(1), QStringLiteral("P01"), QString(), {}, at(9) });
        m_database.insertResearchMemo(memo(id(90), {}, at(9)));
        ResearchMemo latest = memo(id(91), { id(1) }, at(13));
        latest.title = QStringLiteral("Latest");
        latest.kind = ResearchMemo::Kind::reflexive;
        m_database.insertResearchMemo(latest);
    }

    // Also checks on the way that no line carries word timings, so each test that uses it covers
    // that too.
    static QList<QUuid> idsOf(const QList<Segment> &lines)
    {
        QList<QUuid> ids;
        for (const Segment &line : lines) {
            EXPECT_TRUE(line.words.isEmpty());
            ids.append(line.id);
        }
        return ids;
    }
};

TEST_F(OverviewReadsTest, TheOverviewCountsTheStudyAndEachFindingsEvidence)
{
    // The five lines are four in recording 1 and one in recording 2. The accepted codings are 40,
    // 41, 42, 45, 46 and 47: the last two count although one has no line and the other no code.
    const ResearchOverview overview = m_database.fetchResearchOverview();
    EXPECT_EQ(overview.recordingCount, 3);
    EXPECT_EQ(overview.segmentCount, 5);
    EXPECT_EQ(overview.codeCount, 2);
    // Whether or not a finding cites them, whatever became of their line or code.
    EXPECT_EQ(overview.acceptedExcerptCount, 6);
    EXPECT_EQ(overview.profileCount, 1);
    EXPECT_EQ(overview.memoCount, 2);
    EXPECT_EQ(overview.latestMemo,
              (MemoHeading { id(91), QStringLiteral("Latest"), ResearchMemo::Kind::reflexive, at(13) }));

    ASSERT_EQ(overview.findings.size(), 3);
    // Change times put finding 61 (hour 11) first, 60 (hour 10) second and 62 (hour 8) last, which
    // fixes the indexes used below.
    EXPECT_EQ(overview.findings[0].finding, *m_database.fetchAllFindings().begin()); // newest first, as stored
    const FindingEvidenceTally &counted = overview.findings[1];
    EXPECT_EQ(counted.finding.id, id(60));
    // The link to a missing excerpt counts as support; the one whose line is gone as context; neither reaches.
    EXPECT_EQ(counted.supportCount, 3);
    // For finding 60, links 70, 71 and 75 support, 72 complicates and 73 gives context, so the
    // roles add up to its five links.
    EXPECT_EQ(counted.complicationCount, 1);
    EXPECT_EQ(counted.contextCount, 1);
    // Excerpts 40 and 41 both lie in recording 1 and 42 in recording 2, so three links reach two
    // recordings.
    EXPECT_EQ(counted.reachedRecordingCount, 2);
    EXPECT_EQ(overview.findings[0].contextCount, 1); // a pending excerpt's link counts too
    EXPECT_EQ(overview.findings[0].reachedRecordingCount, 1);
    // Finding 62 has no links, so its tally is the finding with every count left at its default.
    EXPECT_EQ(overview.findings[2], (FindingEvidenceTally { *std::prev(m_database.fetchAllFindings().end()) }));

    ASSERT_EQ(overview.researchQuestions.size(), 2);
    EXPECT_EQ(overview.researchQuestions[0].id, id(50));
    EXPECT_EQ(overview.researchQuestions[0].focus, QStringLiteral("Focus"));
}

TEST_F(OverviewReadsTest, AnEmptyStudyIsAnEmptyOverviewAndADamagedListFailsIt)
{
    // A database without rows gives the default value, not an error.
    const BrevaneDatabase fresh = unsyncedDatabase(m_folder.filePath(QStringLiteral("fresh.sqlite")));
    EXPECT_EQ(fresh.fetchResearchOverview(), ResearchOverview {});

    // Neither text parses as JSON. The memo heading compared above carries no case ids, yet a
    // damaged list in a memo still fails the whole overview.
    for (const char *damage : { "UPDATE research_memo SET caseIdsJSON = 'not a list'",
                                "UPDATE interview_profile SET attributesJSON = '{'" }) {
        SCOPED_TRACE(damage);
        execute(damage);
        EXPECT_THROW(m_database.fetchResearchOverview(), DataConversionError);
        // Both columns are restored on every pass, so the second pass can fail only through its
        // own damage.
        execute("UPDATE research_memo SET caseIdsJSON = '[]'");
        execute("UPDATE interview_profile SET attributesJSON = '[]'");
    }
}

TEST_F(OverviewReadsTest, CodingIsTalliedWhereItLies)
{
    const auto tally = [](int code, CodeAssignmentStatus status, std::optional<QUuid> recording,
                          std::optional<QUuid> speaker, qint64 count) {
        return CodingTally { id(code), status, recording, speaker, count };
    };
    using Status = CodeAssignmentStatus;
    // Codings are grouped by code, status, recording and speaker. Excerpts 40 and 41 share all
    // four and give the one count of 2. Coding 46 has no line, so its recording and speaker are
    // both empty, and 47 is tallied under code 39 although no such code is stored. The order of
    // groups is left open.
    EXPECT_THAT(m_database.fetchCodingTallies(),
                UnorderedElementsAre(
                    tally(30, Status::accepted, id(1), id(82), 1), tally(30, Status::accepted, id(1), id(81), 2),
                    tally(31, Status::accepted, id(2), id(83), 1), tally(31, Status::pending, id(1), std::nullopt, 1),
                    tally(30, Status::rejected, id(1), std::nullopt, 1),
                    tally(30, Status::accepted, std::nullopt, std::nullopt, 1),
                    tally(39, Status::accepted, id(2), id(83), 1)));
}

TEST_F(OverviewReadsTest, TheFirstAcceptedExcerptsFollowTheStoredOrder)
{
    const auto assignmentsOf = [](const QList<Excerpt> &excerpts) {
        QList<QUuid> ids;
        for (const Excerpt &excerpt : excerpts) {
            EXPECT_TRUE(excerpt.line.words.isEmpty());
            ids.append(excerpt.assignment.id);
        }
        return ids;
    };
    // Neither the excerpt whose line is gone nor the one whose code is gone.
    EXPECT_THAT(assignmentsOf(m_database.fetchFirstAcceptedExcerpts(10)), ElementsAre(id(45), id(40), id(41), id(42)));
    // The limit cuts the same stored order: 45 comes before 40 although its line is read later.
    const QList<Excerpt> first = m_database.fetchFirstAcceptedExcerpts(2);
    EXPECT_THAT(assignmentsOf(first), ElementsAre(id(45), id(40)));
    EXPECT_EQ(first[0].assignment, *m_database.fetchCodeAssignment(id(45)));
    EXPECT_EQ(first[0].line.text, QStringLiteral("for the night"));
    EXPECT_EQ(first[0].line.speakerId, id(82));
}

// A coding in any status makes a line coded, and a line is listed once however many codings it
// has: 13 has only a pending and a rejected one, while 11 and 21 have two each.
TEST_F(OverviewReadsTest, LinesAreReadInReadingOrderWithoutWordTimings)
{
    EXPECT_THAT(idsOf(m_database.fetchTranscriptLines()), ElementsAre(id(11), id(12), id(13), id(14), id(21)));
    EXPECT_THAT(idsOf(m_database.fetchTranscriptLines(id(2))), ElementsAre(id(21)));
    // A recording without a transcript gives an empty list, not an error.
    EXPECT_TRUE(m_database.fetchTranscriptLines(id(3)).isEmpty());
    // Line 14 carries no coding.
    EXPECT_THAT(idsOf(m_database.fetchCodedLines()), ElementsAre(id(11), id(12), id(13), id(21)));
    Segment stored = *m_database.fetchSegment(id(11));
    stored.words.clear();
    EXPECT_EQ(m_database.fetchCodedLines().first(), stored);
}

} // namespace
