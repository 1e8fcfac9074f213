/*
 * Drives the state behind the memo screen against a real project and compares three places: the
 * memo list, the editor and the store. The usual path is to seed records, open a screen with its
 * first read settled, edit through the editor and fire the countdown by hand. A pending draft is
 * also written when another memo is selected, the screen is destroyed or the project closes. A
 * draft the store refuses outlives its screen, so tests can lift the refusal and look for the
 * writing at the next visit or after the close.
 */
#include "../ModelChecks.h"
#include "InquiryFixture.h"

#include <memos/ResearchMemosState.h>

#include <BrevaneData/QProjectBundle.h>

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace QuilletTest;

namespace {

// GoogleTest builds a new object for each test, so every test starts with a project of its own
// that holds just the sample interview.
class ResearchMemosStateTest : public testing::Test, public InquiryFixture
{
protected:
    std::unique_ptr<ResearchMemosState> open(std::optional<QUuid> initialMemoID = std::nullopt)
    {
        auto timer = std::make_unique<ManualTimer>();
        // Kept as a plain pointer before ownership moves to the screen. It is valid only while
        // that screen lives, and the next open() points it at the newer screen's countdown. The
        // local variable hides the member, hence this->.
        this->timer = timer.get();
        auto memos = std::make_unique<ResearchMemosState>(session(), initialMemoID, std::move(timer));
        checkModel(&memos->memoModel());
        memos->loadData();
        // The read finishes later than loadData() returns; without settling, the caller would see
        // a screen that is still loading.
        settle(session());
        return memos;
    }

    QList<QString> railTitles(const ResearchMemosState &memos) const
    {
        QList<QString> titles;
        for (const ResearchMemo &memo : memos.memos())
            titles.append(memo.title);
        return titles;
    }

    // Not owned: the countdown of the screen opened last.
    ManualTimer *timer = nullptr;
};

TEST_F(ResearchMemosStateTest, SelectionFollowsLoadCreateAndDelete)
{
    auto empty = open();
    EXPECT_TRUE(empty->memos().isEmpty());
    EXPECT_FALSE(empty->selectedMemoID());
    EXPECT_FALSE(empty->editor().memo());
    // Gone before memos are added, so the checks below concern screens that read a filled store.
    empty.reset();

    const ResearchMemo older = addMemo(QStringLiteral("Older"), 1);
    const ResearchMemo newer = addMemo(QStringLiteral("Newer"), 2);
    EXPECT_EQ(open(older.id)->selectedMemoID(), older.id);
    // An id the store does not hold falls back to the top memo, here the one from minute 2.
    EXPECT_EQ(open(QUuid::createUuid())->selectedMemoID(), newer.id);

    auto memos = open(older.id);
    memos->createMemo();
    // The new memo is listed, on top and selected as soon as createMemo() returns; no settling is
    // needed.
    ASSERT_EQ(memos->memos().size(), 3);
    const ResearchMemo created = memos->memos().first();
    EXPECT_EQ(memos->selectedMemoID(), created.id);
    EXPECT_EQ(created.title, QStringLiteral("Untitled memo"));
    EXPECT_EQ(created.kind, ResearchMemo::Kind::analytic);
    EXPECT_TRUE(created.body.isEmpty() && created.caseIds.isEmpty() && !created.researchQuestionId);
    EXPECT_EQ(memos->editor().memo()->id, created.id);

    // Deleting asks first; cancelling keeps everything.
    memos->requestDeleteSelected();
    ASSERT_TRUE(memos->pendingDeleteMemo());
    memos->cancelDelete();
    EXPECT_EQ(memos->memos().size(), 3);
    EXPECT_EQ(memos->selectedMemoID(), created.id);

    memos->select(older.id);
    memos->requestDeleteSelected();
    memos->confirmDelete();
    EXPECT_EQ(railTitles(*memos), (QList<QString> { QStringLiteral("Untitled memo"), QStringLiteral("Newer") }));
    // "Older" was the last of three rows. The selection goes to the first row, not to the
    // neighbour "Newer".
    EXPECT_EQ(memos->selectedMemoID(), created.id);
    // Deletes at once, without the request and confirm steps. The list shrinks after each call, so
    // index 0 is first "Untitled memo" and then "Newer".
    memos->deleteMemo(memos->memos().at(0));
    memos->deleteMemo(memos->memos().at(0));
    EXPECT_TRUE(memos->memos().isEmpty());
    EXPECT_FALSE(memos->selectedMemoID());
    EXPECT_FALSE(memos->editor().memo());
}

TEST_F(ResearchMemosStateTest, AMemoCreatedWhileTheScreenReadsStaysSelectedInTheEditor)
{
    addMemo(QStringLiteral("Older"), 1);
    // Built by hand because open() would settle the read, and this test needs it still under way.
    auto timer = std::make_unique<ManualTimer>();
    ResearchMemosState memos(session(), std::nullopt, std::move(timer));
    memos.loadData();
    // The read has what the store held before the write; it has not been shown yet.
    ASSERT_TRUE(session().jobs().waitForIdle(10000));
    // The job is done but its result has not reached the screen. If this did not hold, the test
    // would not cover the overlap.
    ASSERT_TRUE(memos.isLoading());

    // Falls between the read and its arrival. The late result knows only "Older"; shown as it is,
    // it would take the new memo out of the list and the editor.
    memos.createMemo();
    settle(session());

    EXPECT_EQ(railTitles(memos), (QList<QString> { QStringLiteral("Untitled memo"), QStringLiteral("Older") }));
    EXPECT_EQ(memos.selectedMemoID(), memos.memos().first().id);
    EXPECT_EQ(memos.editor().memo()->id, memos.memos().first().id);
}

// The title is quoted as stored, without the "Untitled memo" a rail row would show. The message is
// made by a static method, so no screen is opened.
TEST_F(ResearchMemosStateTest, AnEmptyTitleIsQuotedAsNothingInTheConfirmation)
{
    ResearchMemo memo;
    EXPECT_EQ(ResearchMemosState::deleteConfirmationMessage(memo),
              QStringLiteral("“” will be permanently removed. This does not change your transcripts, codes, "
                             "profiles, or findings."));
}

TEST_F(ResearchMemosStateTest, ASaveMovesTheMemoToTheTopAndKeepsTheSelection)
{
    // The oldest memo is edited because it sits in the bottom row, index 2, and has the longest
    // way to the top.
    const ResearchMemo third = addMemo(QStringLiteral("Third"), 1);
    addMemo(QStringLiteral("Second"), 2);
    addMemo(QStringLiteral("First"), 3);
    auto memos = open(third.id);
    MemoEditorState &editor = memos->editor();
    QSignalSpy moved(&memos->memoModel(), &QAbstractItemModel::rowsMoved);

    editor.setBodyText(QStringLiteral("A pattern across the night shifts."));
    // Saving is shown from the first edit on, before the countdown ends and anything is written.
    EXPECT_EQ(editor.status(), AutosaveStatus::saving);
    timer->fire();
    // The rail moves the one row to the top, so its view keeps the selection and scroll position.
    ASSERT_EQ(moved.count(), 1);
    // Arguments 1 and 4 of rowsMoved are the first moved row and the destination row: from 2 to 0.
    // A model reset would give the same titles but no such signal.
    EXPECT_EQ(moved.first().at(1).toInt(), 2);
    EXPECT_EQ(moved.first().at(4).toInt(), 0);

    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    EXPECT_EQ(railTitles(*memos),
              (QList<QString> { QStringLiteral("Third"), QStringLiteral("First"), QStringLiteral("Second") }));
    EXPECT_EQ(memos->selectedMemoID(), third.id);
    EXPECT_EQ(storedMemo(third.id).body, QStringLiteral("A pattern across the night shifts."));
    // The editor keeps its fields and shows the stored memo's new update time.
    EXPECT_EQ(editor.bodyText(), QStringLiteral("A pattern across the night shifts."));
    // The store's time has to reach the editor with the save, or its line about the last update
    // would show the old one.
    EXPECT_EQ(editor.memo()->updatedAt, storedMemo(third.id).updatedAt);
}

TEST_F(ResearchMemosStateTest, EditsThatTrimToTheStoredMemoSaveNothing)
{
    const ResearchMemo memo = addMemo(QStringLiteral("Untitled memo"), 1, QStringLiteral("Body"));
    auto memos = open();
    MemoEditorState &editor = memos->editor();

    // Drafts are compared in the form they would be stored in. "Body" is left after trimming, and
    // a blank title stands for "Untitled memo", which is what the store holds already, so no
    // countdown starts.
    editor.setBodyText(QStringLiteral("Body  \n\n"));
    editor.setTitle(QStringLiteral("   "));
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    EXPECT_FALSE(timer->isActive());

    editor.setTitle(QStringLiteral("  Night shifts "));
    timer->fire();
    EXPECT_EQ(storedMemo(memo.id).title, QStringLiteral("Night shifts"));
    editor.setTitle(QStringLiteral(" "));
    timer->fire();
    EXPECT_EQ(storedMemo(memo.id).title, QStringLiteral("Untitled memo"));
    // Trimming and the fallback title apply to what is stored. The field keeps the single space
    // that was typed, although the store now has "Untitled memo".
    EXPECT_EQ(editor.title(), QStringLiteral(" "));
}

TEST_F(ResearchMemosStateTest, SwitchingMemosStoresTheLeftMemoFirstAndWritesNothingWhenUnchanged)
{
    const ResearchMemo second = addMemo(QStringLiteral("Second"), 1, QStringLiteral("Second body"));
    const ResearchMemo first = addMemo(QStringLiteral("First"), 2, QStringLiteral("First body"));
    auto memos = open();
    MemoEditorState &editor = memos->editor();
    // Opened without an id, the screen selects the newest memo, so the edits below go to "First".
    ASSERT_EQ(editor.memo()->id, first.id);

    // Looking at a memo and moving on writes nothing.
    memos->select(second.id);
    memos->select(first.id);
    // The update time is the evidence here: an unneeded write would leave the text equal but move
    // the time, and with it the memo's place in the list.
    EXPECT_EQ(storedMemo(first.id).updatedAt, first.updatedAt);
    EXPECT_EQ(storedMemo(second.id).updatedAt, second.updatedAt);

    editor.setBodyText(QStringLiteral("First body, rewritten"));
    // The countdown is not fired; the switch itself must write the draft before the editor takes
    // up the other memo.
    memos->select(second.id);

    EXPECT_EQ(storedMemo(first.id).body, QStringLiteral("First body, rewritten"));
    EXPECT_EQ(storedMemo(second.id).body, QStringLiteral("Second body"));
    EXPECT_EQ(editor.memo()->id, second.id);
    EXPECT_EQ(editor.bodyText(), QStringLiteral("Second body"));
    EXPECT_EQ(editor.status(), AutosaveStatus::saved);
    // A countdown left running would go off later with the other memo in the editor.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(ResearchMemosStateTest, CasesAreSavedInCaseListOrderAndUnlistedLinksAreKept)
{
    // Added as Cedar, Birch, Alder and toggled below as Cedar, Alder, Birch. Neither is
    // alphabetical, so the expected Alder, Birch, Cedar can only come from the order of the case
    // list.
    const Recording cedar = addRecording(QStringLiteral("Cedar"));
    const Recording birch = addRecording(QStringLiteral("Birch"));
    const Recording alder = addRecording(QStringLiteral("Alder"));
    const QUuid unlistedOne = QUuid::createUuid();
    const QUuid unlistedTwo = QUuid::createUuid();
    ResearchMemo memo = addMemo(QStringLiteral("Cases"), 1);
    // Two ids that belong to no recording, so the editor cannot offer them as cases. They are
    // stored second before first to show that their order is kept too.
    memo.caseIds = { unlistedTwo, unlistedOne };
    session().updateResearchMemo(memo);
    auto memos = open();
    MemoEditorState &editor = memos->editor();

    editor.toggleCase(cedar.id);
    editor.toggleCase(alder.id);
    editor.toggleCase(birch.id);
    timer->fire();
    // Links to recordings the case list does not hold (it failed to load, or lags the store) are kept after
    // the offered ones, in their stored order.
    EXPECT_EQ(storedMemo(memo.id).caseIds, (QList<QUuid> { alder.id, birch.id, cedar.id, unlistedTwo, unlistedOne }));

    // Toggling a linked case removes its link; the other links stay where they were.
    editor.toggleCase(birch.id);
    timer->fire();
    EXPECT_EQ(storedMemo(memo.id).caseIds, (QList<QUuid> { alder.id, cedar.id, unlistedTwo, unlistedOne }));
}

TEST_F(ResearchMemosStateTest, LinksTheStoreDroppedWithTheirTargetsAreNotWrittenBack)
{
    const Recording gone = addRecording(QStringLiteral("Withdrawn consent"));
    const ResearchQuestion question = addQuestion(QStringLiteral("Dropped question?"));
    const Finding finding = addFinding(QStringLiteral("Dropped finding"));
    ResearchMemo memo = addMemo(QStringLiteral("Links"), 1);
    memo.caseIds = { gone.id, sampleRecording };
    memo.researchQuestionId = question.id;
    memo.focusedFindingId = finding.id;
    session().updateResearchMemo(memo);
    auto memos = open();

    // Starts a draft while the links are still in place, so the pending save is older than the
    // deletions that follow.
    memos->editor().setBodyText(QStringLiteral("Still writing"));
    session().deleteRecordingCascade(gone.id);
    session().deleteResearchQuestion(question.id);
    session().deleteFinding(finding.id);
    // Lets the screen hear of the deletions before the save goes out.
    QuilletTest::settle(session());
    timer->fire();

    const ResearchMemo stored = storedMemo(memo.id);
    // The test above keeps links the case list does not offer, so being absent from that list is
    // no reason to drop one. This link goes because the store removed it from the memo after the
    // draft had begun.
    EXPECT_EQ(stored.caseIds, QList<QUuid> { sampleRecording });
    EXPECT_FALSE(stored.researchQuestionId);
    EXPECT_FALSE(stored.focusedFindingId);
    // Only the links give way; the text of the same draft is stored.
    EXPECT_EQ(stored.body, QStringLiteral("Still writing"));
}

TEST_F(ResearchMemosStateTest, AFailedSaveKeepsTheWritingAcrossASwitchAndTriesAgain)
{
    const ResearchMemo other = addMemo(QStringLiteral("Other"), 1);
    const ResearchMemo memo = addMemo(QStringLiteral("Draft"), 2, QStringLiteral("Stored"));
    auto memos = open();
    MemoEditorState &editor = memos->editor();
    // Watches from before the first refusal, so the count below covers both tries.
    QSignalSpy saveErrors(memos.get(), &ResearchMemosState::saveErrorChanged);

    failMemoWrites();
    editor.setBodyText(QStringLiteral("Unsaved insight"));
    timer->fire();
    EXPECT_EQ(editor.status(), AutosaveStatus::failed);
    ASSERT_TRUE(memos->saveError());
    // The database's own reason has to reach the message the researcher reads.
    EXPECT_THAT(memos->saveError()->message.toStdString(), testing::HasSubstr("disk full"));

    // Tried again at the switch and refused the same way: the researcher has been told already.
    memos->select(other.id);
    EXPECT_EQ(saveErrors.count(), 1);
    // The editor now shows the other memo, and the refused draft waits under the id of its own.
    EXPECT_EQ(editor.keptDraftIDs(), QList<QUuid> { memo.id });
    EXPECT_EQ(storedMemo(memo.id).body, QStringLiteral("Stored"));

    restoreMemoWrites();
    memos->select(memo.id);
    EXPECT_EQ(editor.bodyText(), QStringLiteral("Unsaved insight"));
    // Coming back restores the draft and starts its countdown again, so the fire() below can save
    // without any typing.
    EXPECT_EQ(editor.status(), AutosaveStatus::saving);
    timer->fire();
    EXPECT_EQ(storedMemo(memo.id).body, QStringLiteral("Unsaved insight"));
    EXPECT_TRUE(editor.keptDraftIDs().isEmpty());

    // Once a save has gone through, a refusal is news again.
    memos->dismissSaveError();
    failMemoWrites();
    editor.setBodyText(QStringLiteral("Refused again"));
    timer->fire();
    // The earlier error was dismissed above, so an error seen here must come from the new refusal.
    EXPECT_TRUE(memos->saveError());
}

TEST_F(ResearchMemosStateTest, WritingRefusedAsTheScreenGoesIsKeptForTheNextVisitOrTheClose)
{
    const ResearchMemo memo = addMemo(QStringLiteral("Draft"), 1, QStringLiteral("Stored"));
    // Only updates are refused, so the screen can still open and read.
    failMemoWrites();
    auto memos = open();
    memos->editor().setBodyText(QStringLiteral("Refused as the screen went"));
    // The screen tries to store the draft as it goes and is refused; the draft has to pass to
    // something that outlives the screen.
    memos.reset();
    restoreMemoWrites();
    // Lifting the refusal writes nothing by itself. The draft waits for the next visit or the
    // close.
    EXPECT_EQ(storedMemo(memo.id).body, QStringLiteral("Stored"));

    memos = open();
    EXPECT_EQ(memos->editor().bodyText(), QStringLiteral("Refused as the screen went"));
    EXPECT_NE(memos->editor().status(), AutosaveStatus::saved);
    // Nothing was typed in this visit, so the countdown must have been started by the kept draft.
    timer->fire();
    EXPECT_EQ(storedMemo(memo.id).body, QStringLiteral("Refused as the screen went"));

    // Refused again as the screen goes, and the project closes before another visit: stored then.
    failMemoWrites();
    memos->editor().setBodyText(QStringLiteral("Kept through the close"));
    memos.reset();
    restoreMemoWrites();
    // Asked for while the project is open, as the package is opened again by this path after the
    // close.
    const QString package = session().rootURL();
    // No screen is open now, so closing the project has to store the kept draft on its own.
    state->closeProject();
    EXPECT_EQ(QProjectBundle::open(package).database().fetchAllResearchMemos().first().body,
              QStringLiteral("Kept through the close"));
}

TEST_F(ResearchMemosStateTest, PendingWritingIsStoredWhenTheScreenGoesOrTheProjectCloses)
{
    const ResearchMemo memo = addMemo(QStringLiteral("Closing"), 1);
    auto memos = open();
    memos->editor().setBodyText(QStringLiteral("Written just before leaving"));
    // The countdown is still pending and never fires; destroying the screen must write the draft.
    memos.reset();
    EXPECT_EQ(storedMemo(memo.id).body, QStringLiteral("Written just before leaving"));

    memos = open();
    memos->editor().setBodyText(QStringLiteral("Written just before closing"));
    const QString package = session().rootURL();
    // Here the project closes first and the screen goes after it. The draft has to be written
    // during the close, and the screen must then cope with a project that is already closed.
    state->closeProject();
    memos.reset();
    // Reads the package afresh, so the check sees what reached the disk and not something the
    // session held.
    const QProjectBundle reopened = QProjectBundle::open(package);
    EXPECT_EQ(reopened.database().fetchAllResearchMemos().first().body, QStringLiteral("Written just before closing"));
}

TEST_F(ResearchMemosStateTest, ADraftForADeletedMemoIsReportedSavedAndWritesNothing)
{
    auto memos = open();
    // The id is in no stored memo, so there is nothing to update. Reporting a failure would keep a
    // draft that no later try could store.
    EXPECT_TRUE(memos->saveMemo(MemoDraft { QUuid::createUuid(), QStringLiteral("Gone"), {}, {}, {}, {}, {} }));
    EXPECT_TRUE(store().fetchAllResearchMemos().isEmpty());
    EXPECT_FALSE(memos->saveError());
}

TEST_F(ResearchMemosStateTest, AFailedReadKeepsWhatWasReadAndReportsOnce)
{
    addMemo(QStringLiteral("Kept"), 1);
    addFinding(QStringLiteral("Read before the failure"));
    // Makes the read of the questions fail while the other tables stay readable.
    execute("ALTER TABLE research_question RENAME TO research_question_gone");
    auto timer = std::make_unique<ManualTimer>();
    ResearchMemosState memos(session(), std::nullopt, std::move(timer));
    QSignalSpy loadErrors(&memos, &ResearchMemosState::loadErrorChanged);

    memos.loadData();
    settle(session());

    EXPECT_EQ(loadErrors.count(), 1);
    ASSERT_TRUE(memos.loadError());
    // Memos and findings are read before the questions and are kept. The recordings come after
    // them and stay empty, although the sample interview is in the store.
    EXPECT_EQ(memos.memos().size(), 1);
    EXPECT_EQ(memos.findings().size(), 1);
    EXPECT_TRUE(memos.recordings().isEmpty());
    // A complete read would have selected the only memo; a failed one selects nothing.
    EXPECT_FALSE(memos.selectedMemoID());
}

TEST_F(ResearchMemosStateTest, TheEditorOffersQuestionsFindingsAndCasesWithTheirLines)
{
    const ResearchQuestion question = addQuestion(QStringLiteral("How is trust built?"));
    const ResearchQuestion focused
        = addQuestion(QStringLiteral("What changes at handover?"), QStringLiteral("Shift"), 1);
    const Finding finding = addFinding(QStringLiteral("Handover rituals"), focused.id);
    addMemo(QStringLiteral("Links"), 1, QStringLiteral("one two\n\nthree"));
    auto memos = open();
    MemoEditorState &editor = memos->editor();

    EXPECT_EQ(editor.findings().size(), 1);
    EXPECT_EQ(editor.researchQuestions().size(), 2);
    // The one case is the sample interview that the fixture seeds.
    EXPECT_EQ(editor.cases().size(), 1);
    EXPECT_EQ(editor.wordCount(), 3);
    EXPECT_THAT(editor.metaLine().toStdString(), testing::StartsWith("3 words · updated "));

    // This question has no focus text, so a general sentence stands in. The next one shows its own
    // focus, "Shift".
    editor.setResearchQuestionID(question.id);
    EXPECT_EQ(editor.researchQuestionFocusLine(),
              QStringLiteral("This memo belongs to the reasoning trail for this inquiry thread."));
    editor.setResearchQuestionID(focused.id);
    EXPECT_EQ(editor.researchQuestionFocusLine(), QStringLiteral("Shift"));
    editor.setFocusedFindingID(finding.id);
    editor.setKind(ResearchMemo::Kind::reflexive);
    timer->fire();

    const ResearchMemo stored = memos->memos().first();
    EXPECT_EQ(stored.kind, ResearchMemo::Kind::reflexive);
    const MemoRailRow row = memos->railRow(stored);
    EXPECT_EQ(row.contextLine(), QStringLiteral("Q · What changes at handover?"));
    // The row carries the finding as well, but its line names the question, which ranks higher.
    EXPECT_EQ(row.finding->id, finding.id);
}

} // namespace
