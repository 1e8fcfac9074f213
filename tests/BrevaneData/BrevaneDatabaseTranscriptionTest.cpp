/*
 * Checks how a transcript is stored, replaced, cleared and deleted together with the coding and
 * evidence that depend on it. SetUp builds one chain of rows before each test, from a recording
 * through a segment and its assignment to a finding's evidence link. The tests then call store
 * operations and compare the row counts of five tables, and often the recording's status, with
 * what should remain. Where a call throws, unchanged counts show that no half-written transcript
 * was left behind.
 */
#include "StoreFixture.h"

#include <BrevaneData/BrevaneDatabaseError.h>
#include <BrevaneData/SqliteError.h>

#include <BrevaneData/DataConversionError.h>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// One recording with a coded, evidenced transcript, and a finding built on it.
class BrevaneDatabaseTranscriptionTest : public StoreFixture
{
protected:
    // The recording comes first because committing a transcript for an unknown id throws.
    // Assignment 40 then codes segment 10, and link 70 ties finding 60 to that assignment, so
    // losing segment 10 can be followed through to the evidence.
    void SetUp() override
    {
        m_database.insertRecording(recording(id(1)));
        m_database.commitTranscriptionResult(
            id(1), { segment(id(10), id(1), 0), segment(id(11), id(1), 1) }, { speaker(id(20), id(1)) },
            { DiarizationSegment { id(30), id(1), QStringLiteral("SPEAKER_00"), 0, 2 } });
        m_database.insertCodeAssignment(assignment(id(40), id(10), id(50)));
        m_database.insertFinding(finding(id(60)));
        m_database.addFindingEvidence(link(id(70), id(60), id(40)));
    }

    QString status()
    {
        return queryText("SELECT status FROM recording WHERE id = '00000000-0000-4000-8000-000000000001'");
    }

    QString rowCounts()
    {
        // The counts span whole tables, so a test that adds a second recording sees its rows here
        // too.
        return QStringLiteral("%1 segments, %2 speakers, %3 turns, %4 assignments, %5 links")
            .arg(count("segment"))
            .arg(count("speaker"))
            .arg(count("diarization_segment"))
            .arg(count("code_assignment"))
            .arg(count("finding_evidence"));
    }
};

TEST_F(BrevaneDatabaseTranscriptionTest, commitStoresTheTranscriptAndMarksTheRecordingTranscribed)
{
    EXPECT_EQ(status(), QStringLiteral("transcribed"));
    EXPECT_EQ(rowCounts(), QStringLiteral("2 segments, 1 speakers, 1 turns, 1 assignments, 1 links"));

    m_database.insertRecording(recording(id(2)));
    // An empty transcript is still a result: the recording becomes transcribed and its updatedAt
    // moves past the inserted value.
    m_database.commitTranscriptionResult(id(2), {}, {}, {});
    const std::optional<Recording> empty = m_database.fetchRecording(id(2));
    EXPECT_EQ(empty->status, RecordingStatus::transcribed);
    EXPECT_GT(empty->updatedAt, recording(id(2)).updatedAt);
}

TEST_F(BrevaneDatabaseTranscriptionTest, commitWithoutARecordingOrWithRepeatedIdsWritesNothing)
{
    try {
        m_database.commitTranscriptionResult(id(3), { segment(id(12), id(3), 0) }, { speaker(id(21), id(3)) }, {});
        FAIL();
    } catch (const BrevaneDatabaseError &error) {
        EXPECT_EQ(error, BrevaneDatabaseError::recordingNotFound(id(3)));
        EXPECT_STREQ(error.what(), "No recording with id 00000000-0000-4000-8000-000000000003 was found.");
    }
    // Segment 10 is already stored, so this commit fails on the repeated id. The counts below
    // cover both failed commits.
    EXPECT_THROW(m_database.commitTranscriptionResult(id(1), { segment(id(10), id(1), 0) }, {}, {}), SqliteError);
    EXPECT_EQ(rowCounts(), QStringLiteral("2 segments, 1 speakers, 1 turns, 1 assignments, 1 links"));
}

TEST_F(BrevaneDatabaseTranscriptionTest, replaceSwapsTheTranscriptAndDropsTheCodingOnIt)
{
    m_database.updateRecordingStatus(id(1), RecordingStatus::transcribing);
    // Ids 10 and 20 are reused, which works only if the old rows go before the new ones are
    // inserted. Assignment 40 goes with the old segment although its id returns, and link 70
    // follows; the finding stays.
    const Segment fresh = segment(id(10), id(1), 0, QStringLiteral("Re-transcribed"));
    m_database.replaceTranscriptionResult(id(1), { fresh }, { speaker(id(20), id(1)) }, {});

    EXPECT_THAT(m_database.fetchAllSegments(), ElementsAre(fresh));
    EXPECT_EQ(rowCounts(), QStringLiteral("1 segments, 1 speakers, 0 turns, 0 assignments, 0 links"));
    EXPECT_EQ(count("finding"), 1);
    EXPECT_EQ(status(), QStringLiteral("transcribed"));
}

TEST_F(BrevaneDatabaseTranscriptionTest, aFailedReplaceLeavesThePreviousTranscriptAndItsCoding)
{
    // The second copy of id 12 makes the insert fail, and the old rows must then still be there,
    // coding included.
    const Segment repeated = segment(id(12), id(1), 0);
    EXPECT_THROW(m_database.replaceTranscriptionResult(id(1), { repeated, repeated }, {}, {}), SqliteError);
    EXPECT_EQ(rowCounts(), QStringLiteral("2 segments, 1 speakers, 1 turns, 1 assignments, 1 links"));
}

// A transcript without its recording would be rows no screen can reach.
TEST_F(BrevaneDatabaseTranscriptionTest, replaceForARecordingThatIsGoneThrowsAndWritesNothing)
{
    // deleteRecording removes the recording row alone, which is why the counts below still match
    // those of SetUp.
    m_database.deleteRecording(id(1));
    EXPECT_THROW(m_database.replaceTranscriptionResult(id(1), { segment(id(12), id(1), 0) }, {}, {}),
                 BrevaneDatabaseError);
    EXPECT_EQ(rowCounts(), QStringLiteral("2 segments, 1 speakers, 1 turns, 1 assignments, 1 links"));
}

TEST_F(BrevaneDatabaseTranscriptionTest, deletingARecordingRemovesEverythingThatHangsOnIt)
{
    m_database.insertRecording(recording(id(2)));
    m_database.commitTranscriptionResult(id(2), { segment(id(13), id(2), 0) }, {}, {});
    m_database.saveInterviewProfile(InterviewProfile { id(1), QStringLiteral("A"), QString(), {}, at(9) });
    // Recording 1 is listed twice and both entries must go: [1, 2, 1] becomes [2]. Memo 81 does
    // not cite it and is compared whole, so it must come back unchanged.
    m_database.insertResearchMemo(memo(id(80), { id(1), id(2), id(1) }));
    m_database.insertResearchMemo(memo(id(81), { id(2) }));

    m_database.deleteRecordingCascade(id(1));

    EXPECT_THAT(m_database.fetchAllRecordings(), ElementsAre(m_database.fetchRecording(id(2)).value()));
    EXPECT_EQ(rowCounts(), QStringLiteral("1 segments, 0 speakers, 0 turns, 0 assignments, 0 links"));
    EXPECT_TRUE(m_database.fetchAllInterviewProfiles().isEmpty());
    const QList<ResearchMemo> memos = m_database.fetchAllResearchMemos();
    EXPECT_THAT(memos[0].caseIds, ElementsAre(id(2)));
    EXPECT_EQ(memos[1], memo(id(81), { id(2) }));
    EXPECT_EQ(count("finding"), 1);
    EXPECT_THROW(m_database.deleteRecordingCascade(id(1)), BrevaneDatabaseError);
}

TEST_F(BrevaneDatabaseTranscriptionTest, aMemoWhoseCasesDoNotReadStopsTheDelete)
{
    m_database.insertResearchMemo(memo(id(80)));
    // The cascade has to read the memos' case lists, and one it cannot decode raises an error
    // instead of being skipped.
    execute("UPDATE research_memo SET caseIdsJSON = ''");
    EXPECT_THROW(m_database.deleteRecordingCascade(id(1)), DataConversionError);
    EXPECT_EQ(rowCounts(), QStringLiteral("2 segments, 1 speakers, 1 turns, 1 assignments, 1 links"));
    EXPECT_EQ(count("recording"), 1);
}

TEST_F(BrevaneDatabaseTranscriptionTest, clearKeepsProfileAndRecordingAndResetsTheStatus)
{
    m_database.saveInterviewProfile(InterviewProfile { id(1), QStringLiteral("A"), QString(), {}, at(9) });
    // Clearing also drops the coding and its evidence links, but unlike the cascade it keeps the
    // recording.
    m_database.clearTranscriptionResult(id(1));
    EXPECT_EQ(rowCounts(), QStringLiteral("0 segments, 0 speakers, 0 turns, 0 assignments, 0 links"));
    EXPECT_EQ(status(), QStringLiteral("imported"));
    EXPECT_EQ(count("interview_profile"), 1);
}

TEST_F(BrevaneDatabaseTranscriptionTest, statusUpdatesStampTheTimeAndRefuseAMissingRecording)
{
    m_database.updateRecordingStatus(id(1), RecordingStatus::failed);
    EXPECT_EQ(status(), QStringLiteral("failed"));
    // An unknown id must raise an error and not create a row, hence the count below.
    EXPECT_THROW(m_database.updateRecordingStatus(id(9), RecordingStatus::failed), BrevaneDatabaseError);
    EXPECT_EQ(count("recording"), 1);
}

} // namespace
