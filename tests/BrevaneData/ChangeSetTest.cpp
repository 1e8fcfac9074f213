#include "StoreFixture.h"

#include <BrevaneData/SqliteConnection.h>

#include <QSet>

#include <thread>

namespace {

// Every change set the store reports, in order, with the thread that wrote.
class ChangeSetTest : public StoreFixture
{
protected:
    ChangeSetTest()
    {
        m_database.dbQueue()->setChangeListener(
            [this](const ChangeSet &changes) {
                reported.append(changes);
                threads.append(std::this_thread::get_id());
            },
            this);
    }

    // The one change set the last write reported.
    ChangeSet lastReport()
    {
        EXPECT_EQ(reported.size(), 1);
        const ChangeSet last = reported.isEmpty() ? ChangeSet() : reported.last();
        reported.clear();
        threads.clear();
        return last;
    }

    // A study to change: two recordings with two lines each, a speaker, a code with a child, excerpts on both
    // recordings, a finding under a question citing one excerpt, a profile and a memo on the first recording.
    void buildStudy()
    {
        m_database.insertRecording(recording(id(1)));
        m_database.insertRecording(recording(id(2)));
        m_database.commitTranscriptionResult(id(1), { segment(id(11), id(1), 0), segment(id(12), id(1), 1) },
                                             { speaker(id(15), id(1)) }, {});
        m_database.commitTranscriptionResult(id(2), { segment(id(21), id(2), 0), segment(id(22), id(2), 1) }, {}, {});
        m_database.insertCode(code(id(30)));
        m_database.insertCode(code(id(31), id(30)));
        m_database.insertCodeAssignment(assignment(id(40), id(11), id(30)));
        m_database.insertCodeAssignment(assignment(id(41), id(21), id(31)));
        m_database.insertResearchQuestion(ResearchQuestion { id(50), QStringLiteral("Why?"), QString(), at(9), at(9) });
        Finding cited = finding(id(60));
        cited.researchQuestionId = id(50);
        m_database.insertFinding(cited);
        m_database.addFindingEvidence(link(id(70), id(60), id(40)));
        m_database.saveInterviewProfile(InterviewProfile { id(1), QStringLiteral("Case A"), QString(), {}, at(9) });
        m_database.insertResearchMemo(memo(id(80), { id(1), id(2) }));
        reported.clear();
        threads.clear();
    }

    QList<ChangeSet> reported;
    QList<std::thread::id> threads;
};

TEST_F(ChangeSetTest, AWriteReportsEveryRowItChangedAndTheOwnersTheyHangOn)
{
    buildStudy();

    // The code's deletion takes its own excerpt, and the trigger takes the evidence that cited it; the child and
    // the other recording are untouched.
    m_database.deleteCode(id(30));
    const ChangeSet deleted = lastReport();
    EXPECT_EQ(deleted.tables(),
              StoreTables(StoreTable::code | StoreTable::codeAssignment | StoreTable::findingEvidence));
    EXPECT_EQ(deleted.ids(StoreTable::code), QSet<QUuid> { id(30) });
    EXPECT_EQ(deleted.ids(StoreTable::codeAssignment), QSet<QUuid> { id(40) });
    EXPECT_EQ(deleted.ids(StoreTable::findingEvidence), QSet<QUuid> { id(70) });
    EXPECT_EQ(deleted.codeIds(), QSet<QUuid> { id(30) });
    EXPECT_EQ(deleted.recordingIds(), QSet<QUuid> { id(1) });
    EXPECT_EQ(deleted.findingIds(), QSet<QUuid> { id(60) });
    EXPECT_TRUE(deleted.questionIds().isEmpty());

    // A finding moved to another question names both questions.
    m_database.insertResearchQuestion(ResearchQuestion { id(51), QStringLiteral("How?"), QString(), at(9), at(9) });
    reported.clear();
    Finding moved = finding(id(60));
    moved.researchQuestionId = id(51);
    m_database.updateFinding(moved);
    const ChangeSet move = lastReport();
    EXPECT_EQ(move.tables(), StoreTables(StoreTable::finding));
    EXPECT_EQ(move.findingIds(), QSet<QUuid> { id(60) });
    EXPECT_EQ(move.questionIds(), (QSet<QUuid> { id(50), id(51) }));

    // A split moves the line's coding with it: the recording is named through the line.
    m_database.insertCodeAssignment(assignment(id(42), id(22), id(31), 0, 11));
    EXPECT_EQ(lastReport().recordingIds(), QSet<QUuid> { id(2) });
    m_database.splitSegment(id(22), 6);
    const ChangeSet split = lastReport();
    EXPECT_TRUE(split.touches(StoreTable::segment));
    EXPECT_TRUE(split.ids(StoreTable::segment).contains(id(22)));
    EXPECT_EQ(split.recordingIds(), QSet<QUuid> { id(2) });
}

TEST_F(ChangeSetTest, DeletingARecordingNamesItsTranscriptCodingProfileAndTheMemosThatCitedIt)
{
    buildStudy();
    m_database.deleteRecordingCascade(id(1));
    const ChangeSet cascade = lastReport();
    EXPECT_EQ(cascade.ids(StoreTable::recording), QSet<QUuid> { id(1) });
    EXPECT_EQ(cascade.ids(StoreTable::segment), (QSet<QUuid> { id(11), id(12) }));
    EXPECT_EQ(cascade.ids(StoreTable::speaker), QSet<QUuid> { id(15) });
    EXPECT_EQ(cascade.ids(StoreTable::codeAssignment), QSet<QUuid> { id(40) });
    EXPECT_EQ(cascade.ids(StoreTable::findingEvidence), QSet<QUuid> { id(70) });
    EXPECT_EQ(cascade.ids(StoreTable::interviewProfile), QSet<QUuid> { id(1) });
    EXPECT_EQ(cascade.ids(StoreTable::researchMemo), QSet<QUuid> { id(80) });
    EXPECT_EQ(cascade.recordingIds(), QSet<QUuid> { id(1) });
    EXPECT_FALSE(cascade.touches(StoreTable::code | StoreTable::finding | StoreTable::researchQuestion));
}

TEST_F(ChangeSetTest, ReadsFailedWritesAndWritesThatChangeNothingReportNothing)
{
    buildStudy();
    m_database.fetchAllSegments();
    m_database.fetchTranscript(id(1));
    EXPECT_FALSE(m_database.deleteFinding(id(99)));
    // The store refuses a code as its own ancestor: the transaction rolls back and reports nothing, and the
    // next write's report holds only its own rows.
    EXPECT_ANY_THROW(m_database.setCodeParent(id(30), id(31)));
    EXPECT_TRUE(reported.isEmpty());
    m_database.insertCode(code(id(32)));
    EXPECT_EQ(lastReport().ids(StoreTable::code), QSet<QUuid> { id(32) });

    // A listener of another owner stays when an earlier owner lets go; its own removal stops the reports.
    m_database.dbQueue()->removeChangeListener(&reported);
    m_database.insertCode(code(id(33)));
    EXPECT_EQ(lastReport().ids(StoreTable::code), QSet<QUuid> { id(33) });
    m_database.dbQueue()->removeChangeListener(this);
    m_database.insertCode(code(id(34)));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ChangeSetTest, AWriteIsReportedOnTheThreadThatMadeIt)
{
    buildStudy();
    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        m_database.insertCode(code(id(35)));
    }).join();
    ASSERT_EQ(threads.size(), 1);
    EXPECT_EQ(threads.first(), worker);
    EXPECT_EQ(lastReport().ids(StoreTable::code), QSet<QUuid> { id(35) });
}

} // namespace
