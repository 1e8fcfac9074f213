// The findings workspace against a real package: loading and selection, the autosave that follows the selection,
// the writes of findings and evidence links, and what a failed read or write leaves behind.
#include "FindingsFixture.h"

#include <findings/FindingsWorkspaceState.h>

#include <QSignalSpy>

namespace {

using Role = FindingEvidence::Role;

// Fires the editor's autosave countdown by hand.
class ManualTimer : public AutosaveTimer
{
public:
    // The slot belongs to the fixture and must outlive the timer, which keeps a plain pointer to
    // it.
    explicit ManualTimer(std::function<void()> *timeout)
        : m_timeout(timeout)
    { }
    // Ignores the delay and parks the callback in the slot. A second start replaces the first, as
    // restarting a countdown does, so several edits leave one pending save.
    void start(std::chrono::milliseconds, std::function<void()> timeout) override { *m_timeout = std::move(timeout); }
    // Emptying the slot is what lets a test read "no save is pending" from a false countdown.
    void cancel() override { *m_timeout = nullptr; }
    bool isActive() const override { return bool(*m_timeout); }

private:
    // Shared by every workspace a fixture makes, so a test keeps one alive at a time: a second
    // timer would overwrite the first one's callback.
    std::function<void()> *m_timeout;
};

// Runs the workspace without widgets and puts time in the test's hands. An edit parks a callback
// in countdown, fireAutosave() runs it, and stored() reads the result from the store instead of
// from the workspace's own lists. Excerpts the workspace asks to open are collected in opened.
// Destroying the workspace stands for leaving the screen.
class FindingsWorkspaceStateTest : public FindingsFixture
{
protected:
    // Gives back a workspace whose first load has landed. Without an id it chooses the selection
    // itself. The caller owns it, and resetting it or leaving the scope triggers its last attempt
    // to store pending edits.
    std::unique_ptr<FindingsWorkspaceState> makeWorkspace(std::optional<QUuid> initialFindingID = std::nullopt)
    {
        auto workspace = std::make_unique<FindingsWorkspaceState>(
            session(), initialFindingID,
            [this](const QUuid &recordingId, const QUuid &segmentId) {
                // Recorded instead of navigated to; an empty list later proves that nothing was
                // opened.
                opened.append({ recordingId, segmentId });
            },
            std::make_unique<ManualTimer>(&countdown));
        workspace->loadData();
        QuilletTest::settle(session());
        return workspace;
    }

    // What the evidence picker would offer now: read as it opens, dropped as it closes.
    QList<EvidenceOption> pickerOptions(FindingsWorkspaceState &workspace)
    {
        // Opening starts the read, and settling lets it land before the options are taken.
        workspace.setPresentingEvidencePicker(true);
        QuilletTest::settle(session());
        // Copied out before closing, since closing empties the workspace's list.
        const QList<EvidenceOption> options = workspace.evidenceOptions();
        workspace.setPresentingEvidencePicker(false);
        EXPECT_TRUE(workspace.evidenceOptions().isEmpty());
        return options;
    }

    // Ends the quiet period by hand. It fails the test when no countdown is running, so a call
    // also proves that an edit was waiting.
    void fireAutosave()
    {
        ASSERT_TRUE(countdown);
        // Taken out and cleared before it runs: the callback may start a new countdown in the same
        // slot, and clearing afterwards would wipe that out. The explicit null is needed because a
        // moved-from std::function is in an unspecified state.
        auto timeout = std::move(countdown);
        countdown = nullptr;
        timeout();
    }

    Finding stored(const QUuid &findingId) const
    {
        for (const Finding &finding : store().fetchAllFindings())
            if (finding.id == findingId)
                return finding;
        // ASSERT macros need a function returning void, so this records the failure and returns an
        // empty finding for the caller's comparison to go on with.
        ADD_FAILURE() << "no stored finding";
        return {};
    }

    // Empty while no save is pending. It is a fixture member, so it outlives the workspaces made
    // in a test body.
    std::function<void()> countdown;
    // Recording id first, segment id second, in the order the callback receives them.
    QList<std::pair<QUuid, QUuid>> opened;
};

TEST_F(FindingsWorkspaceStateTest, selectionStartsAtTheRequestedFindingElseTheLatest)
{
    const Finding older = addFinding(QStringLiteral("Older"), 30);
    const Finding latest = addFinding(QStringLiteral("Latest"), 5);

    EXPECT_EQ(makeWorkspace(older.id)->selectedFindingId(), older.id);
    // An id that matches no finding falls back to the latest, as if none had been requested.
    EXPECT_EQ(makeWorkspace(QUuid::createUuid())->selectedFindingId(), latest.id);
    EXPECT_EQ(makeWorkspace()->selectedFindingId(), latest.id);
}

TEST_F(FindingsWorkspaceStateTest, anEmptyProjectSelectsNothing)
{
    const auto workspace = makeWorkspace();
    EXPECT_TRUE(workspace->findings().isEmpty());
    EXPECT_EQ(workspace->selectedFindingId(), std::nullopt);
    EXPECT_TRUE(workspace->evidence().isEmpty());
    // With no finding selected, the picker's context uses this wording in place of a title.
    EXPECT_EQ(workspace->evidenceSelectionContext().findingTitle, QStringLiteral("this finding"));
    EXPECT_TRUE(workspace->canAddEvidence()) << "the sample's accepted coding can be attached once a finding exists";
}

// The editor is reused for the next finding, so select() has to store the old draft under its own
// id before loading. The countdown is never fired here: the switch alone does the saving.
TEST_F(FindingsWorkspaceStateTest, anEditSavedWithinASecondOfSwitchingLandsOnTheEditedFinding)
{
    const Finding first = addFinding(QStringLiteral("First"), 5);
    const Finding second = addFinding(QStringLiteral("Second"), 30);
    const auto workspace = makeWorkspace();
    FindingEditorState &editor = workspace->editor();
    ASSERT_EQ(editor.finding()->id, first.id);

    editor.setTitle(QStringLiteral("  First, revised  "));
    // Two edits before any save; both must arrive together in the one write.
    editor.setClaim(QStringLiteral("A claim typed just now"));
    EXPECT_EQ(editor.saveStatus(), AutosaveStatus::saving);
    EXPECT_EQ(stored(first.id).title, QStringLiteral("First")) << "nothing is written before the countdown ends";

    // True says that the draft left behind was stored. The padding around the title is trimmed on
    // the way.
    ASSERT_TRUE(workspace->select(second.id));
    EXPECT_EQ(stored(first.id).title, QStringLiteral("First, revised"));
    EXPECT_EQ(stored(first.id).claim, QStringLiteral("A claim typed just now"));
    EXPECT_EQ(stored(second.id).title, QStringLiteral("Second")) << "nothing is saved for the finding just loaded";
    EXPECT_EQ(editor.title(), QStringLiteral("Second"));
    EXPECT_EQ(editor.saveStatus(), AutosaveStatus::saved);
    // Filling the editor with the second finding must not count as editing it, or a save would be
    // started for text nobody typed.
    EXPECT_FALSE(countdown) << "no save is pending for the new finding";
    EXPECT_EQ(workspace->findings().first().id, first.id) << "the edited finding moved to the top of the rail";
}

TEST_F(FindingsWorkspaceStateTest, editsSaveOnceAfterTheQuietPeriodAndKeepWhatIsTypedMeanwhile)
{
    const Finding older = addFinding(QStringLiteral("Older"), 30);
    addFinding(QStringLiteral("Latest"), 5);
    const auto workspace = makeWorkspace(older.id);
    FindingEditorState &editor = workspace->editor();

    editor.setClaim(QStringLiteral("Claim of Older   ")); // only trailing spaces: nothing to save
    EXPECT_EQ(editor.saveStatus(), AutosaveStatus::saved);
    EXPECT_FALSE(countdown);

    // An empty title is stored under a fallback name, while the editor keeps the empty text so
    // that the field does not change under the user.
    editor.setTitle(QString());
    editor.setStatus(Finding::Status::supported);
    // One firing saves both the title and the status.
    fireAutosave();
    EXPECT_EQ(stored(older.id).title, QStringLiteral("Untitled finding"));
    EXPECT_EQ(stored(older.id).status, Finding::Status::supported);
    EXPECT_EQ(editor.title(), QString()) << "the field keeps what was typed";
    // Older started below Latest, 5400 against 3900 seconds back, and the save moved it to the
    // top. The selection follows the id, not the row.
    EXPECT_EQ(workspace->findings().first().id, older.id);
    EXPECT_EQ(workspace->selectedFindingId(), older.id);
    EXPECT_EQ(editor.saveStatus(), AutosaveStatus::saved);
}

// A draft that cannot be stored is set aside with its finding, so the selection can move on and
// the text returns with the finding.
TEST_F(FindingsWorkspaceStateTest, aRefusedSaveLetsTheResearcherMoveAndKeepsTheDraftForItsFinding)
{
    const Finding first = addFinding(QStringLiteral("First"), 5);
    const Finding second = addFinding(QStringLiteral("Second"), 30);
    const auto workspace = makeWorkspace();
    FindingEditorState &editor = workspace->editor();
    editor.setTitle(QStringLiteral("Unsaved title"));

    refuseWritesTo("finding");
    // The return value tells whether the draft was stored, not whether the selection moved: it is
    // false here, yet Second is selected on the next line.
    EXPECT_FALSE(workspace->select(second.id)) << "the previous finding's draft was not stored";
    EXPECT_EQ(workspace->selectedFindingId(), second.id);
    EXPECT_EQ(editor.title(), QStringLiteral("Second"));
    // The status describes Second, which has no edits. The refusal is told through saveError()
    // instead.
    EXPECT_EQ(editor.saveStatus(), AutosaveStatus::saved);
    ASSERT_TRUE(workspace->saveError());
    EXPECT_THAT(workspace->saveError()->message.toStdString(), testing::HasSubstr("disk is full"));
    EXPECT_EQ(stored(first.id).title, QStringLiteral("First"));

    // Back on its finding the draft shows unsaved and is stored once the store takes it.
    EXPECT_TRUE(workspace->select(first.id));
    // Writes are still refused at this point, so the title can only have come from the draft that
    // was set aside.
    EXPECT_EQ(editor.title(), QStringLiteral("Unsaved title"));
    EXPECT_EQ(editor.saveStatus(), AutosaveStatus::saving);
    allowWritesTo("finding");
    // Works because coming back started the countdown again; fireAutosave() would fail the test
    // otherwise.
    fireAutosave();
    EXPECT_EQ(stored(first.id).title, QStringLiteral("Unsaved title"));
}

TEST_F(FindingsWorkspaceStateTest, aRefusedDraftIsReportedOnceHoweverOftenItIsTriedAgain)
{
    const Finding first = addFinding(QStringLiteral("First"), 5);
    const Finding second = addFinding(QStringLiteral("Second"), 30);
    // Declared before the workspace so that it is still there for signals sent while the workspace
    // is destroyed.
    int reported = 0;
    const auto countReports = [&reported](FindingsWorkspaceState *workspace) {
        // The signal also comes when an error is dismissed, so a change counts only if it leaves
        // an error behind: bool adds 1 or 0.
        QObject::connect(workspace, &FindingsWorkspaceState::saveErrorChanged,
                         [&reported, workspace] { reported += bool(workspace->saveError()); });
    };
    auto workspace = makeWorkspace(first.id);
    countReports(workspace.get());

    refuseWritesTo("finding");
    workspace->editor().setClaim(QStringLiteral("Refused"));
    fireAutosave();
    EXPECT_EQ(reported, 1);
    // Dismissed so that raising the same error again would be a fresh change and would push the
    // count to 2.
    workspace->dismissSaveError();
    // Tried again at a switch, as the screen goes, and as it is replaced: refused the same way, told once.
    EXPECT_FALSE(workspace->select(second.id));
    EXPECT_FALSE(workspace->flushEdits());
    // Destroying the workspace tries the draft a third time. It is refused again and kept beyond
    // the workspace's life.
    workspace.reset();
    EXPECT_EQ(reported, 1);

    // Stored once the store takes it; a later refusal is news.
    allowWritesTo("finding");
    workspace = makeWorkspace(first.id);
    // Nothing was typed in this new workspace; what it stores is the draft its predecessor left.
    EXPECT_TRUE(workspace->flushEdits());
    EXPECT_EQ(stored(first.id).claim, QStringLiteral("Refused"));
    // A new workspace needs its own connection, as the old one went with its sender.
    countReports(workspace.get());
    refuseWritesTo("finding");
    workspace->editor().setClaim(QStringLiteral("Refused again"));
    fireAutosave();
    // One report from each workspace. The successful save in between ended the first refusal, so
    // this one is announced.
    EXPECT_EQ(reported, 2);
}

// Creating a finding first tries to store the draft at hand. That attempt fails here, and the new
// finding must be inserted and selected all the same.
TEST_F(FindingsWorkspaceStateTest, aNewFindingIsSelectedWhileThePreviousDraftIsRefused)
{
    const Finding existing = addFinding(QStringLiteral("Existing"));
    auto workspace = makeWorkspace();
    workspace->editor().setTitle(QStringLiteral("Existing, refused"));
    // Refuses updates alone. refuseWritesTo() would block the insert of the new finding as well.
    execute("CREATE TRIGGER refuse_updates BEFORE UPDATE ON \"finding\" BEGIN SELECT "
            "RAISE(ABORT, 'disk is full'); END");

    workspace->createFinding(QStringLiteral("Fresh"), QString(), std::nullopt, Finding::Status::developing);
    ASSERT_EQ(workspace->findings().size(), 2);
    EXPECT_EQ(workspace->selectedFindingId(), workspace->findings().first().id);
    EXPECT_EQ(workspace->editor().title(), QStringLiteral("Fresh"));
    // The error is about the old draft, although the new finding was created and is shown.
    EXPECT_TRUE(workspace->saveError());

    // The draft set aside is stored as the screen goes.
    execute("DROP TRIGGER refuse_updates");
    // The draft belongs to a finding that is no longer selected, so the workspace has to store
    // drafts set aside as well as the one in the editor.
    workspace.reset();
    EXPECT_EQ(stored(existing.id).title, QStringLiteral("Existing, refused"));
}

// The picker and the review queue open with a long read of every excerpt: what was typed just before is stored
// as they open, not by the countdown while that read holds the database.
TEST_F(FindingsWorkspaceStateTest, whatWasJustTypedIsStoredAsThePickerOrTheReviewQueueOpens)
{
    const Finding finding = addFinding(QStringLiteral("Kept"));
    const auto workspace = makeWorkspace();
    // Both ways in go through the same checks; the name tells in a failure which one was running.
    const struct
    {
        const char *opening;
        std::function<void(bool)> present;
    } openings[] = {
        { "evidence picker", [&](bool shown) { workspace->setPresentingEvidencePicker(shown); } },
        { "review queue", [&](bool shown) { workspace->setPresentingEvidenceReviewQueue(shown); } },
    };
    for (const auto &opening : openings) {
        SCOPED_TRACE(opening.opening);
        // The text differs per round. The same claim twice would leave nothing to save in the
        // second round, and no countdown would start.
        const QString claim = QStringLiteral("typed just before the %1").arg(QString::fromUtf8(opening.opening));
        workspace->editor().setClaim(claim);
        ASSERT_TRUE(countdown);
        // Nothing is settled before the checks below, so the save must have happened within this
        // call.
        opening.present(true);
        EXPECT_EQ(stored(finding.id).claim, claim);
        EXPECT_EQ(workspace->editor().saveStatus(), AutosaveStatus::saved);
        EXPECT_FALSE(countdown);
        // Closed and settled so that no read from this round runs on into the next.
        opening.present(false);
        QuilletTest::settle(session());
    }
}

TEST_F(FindingsWorkspaceStateTest, pendingEditsAreStoredWhenTheWorkspaceGoesAndWhenTheProjectCloses)
{
    const Finding finding = addFinding(QStringLiteral("Kept"));
    {
        // The inner scope destroys the workspace with its countdown still pending, so the write
        // has to come from the destructor.
        const auto workspace = makeWorkspace();
        workspace->editor().setClaim(QStringLiteral("typed before leaving"));
    }
    EXPECT_EQ(stored(finding.id).claim, QStringLiteral("typed before leaving"));

    const auto workspace = makeWorkspace();
    workspace->editor().setClaim(QStringLiteral("typed before closing"));
    // The workspace is alive during the close. It has to store the claim while the session can
    // still write, and gives the session up afterwards.
    state->closeProject();
    EXPECT_EQ(workspace->session(), nullptr);
    // The store went with the project, so the package is opened again to read what reached the
    // disk.
    ASSERT_TRUE(QuilletTest::landed(*state, state->openProject(packagePath(QStringLiteral("Findings")))));
    EXPECT_EQ(stored(finding.id).claim, QStringLiteral("typed before closing"));
}

TEST_F(FindingsWorkspaceStateTest, aDraftRefusedAsTheScreenGoesIsKeptForTheNextVisitOrTheClose)
{
    const Finding latest = addFinding(QStringLiteral("Latest"), 5);
    const Finding older = addFinding(QStringLiteral("Older"), 30);
    refuseWritesTo("finding");
    // The temporary workspace dies at the end of this statement, while writes are still refused;
    // the next line lifts that too late for this attempt.
    makeWorkspace(older.id)->editor().setTitle(QStringLiteral("Refused once"));
    allowWritesTo("finding");
    EXPECT_EQ(stored(older.id).title, QStringLiteral("Older"));

    // The next visit shows it unsaved on its finding and stores it after the quiet period.
    auto next = makeWorkspace();
    EXPECT_EQ(next->selectedFindingId(), older.id);
    EXPECT_EQ(next->editor().title(), QStringLiteral("Refused once"));
    EXPECT_EQ(next->editor().saveStatus(), AutosaveStatus::saving);
    fireAutosave();
    EXPECT_EQ(stored(older.id).title, QStringLiteral("Refused once"));

    // Refused again as the screen goes, then the project closes before another visit: stored then.
    refuseWritesTo("finding");
    next->editor().setClaim(QStringLiteral("kept through the close"));
    next->editor().setTitle(QStringLiteral("Refused twice"));
    // Refused for a second time, now with both a title and a claim in the draft.
    next.reset();
    allowWritesTo("finding");
    // No workspace exists any more, so closing the project must itself store the drafts that were
    // kept.
    state->closeProject();
    ASSERT_TRUE(QuilletTest::landed(*state, state->openProject(packagePath(QStringLiteral("Findings")))));
    EXPECT_EQ(stored(older.id).title, QStringLiteral("Refused twice"));
    EXPECT_EQ(stored(older.id).claim, QStringLiteral("kept through the close"));
    // The finding without a draft is untouched by all the retries.
    EXPECT_EQ(stored(latest.id).title, QStringLiteral("Latest"));
}

// The countdown is not fired, so the edited title can reach the store only through
// createFinding().
TEST_F(FindingsWorkspaceStateTest, creatingSelectsTheNewFindingAfterSavingThePreviousOne)
{
    const Finding existing = addFinding(QStringLiteral("Existing"));
    const auto workspace = makeWorkspace();
    workspace->editor().setTitle(QStringLiteral("Existing, edited"));

    workspace->createFinding(QStringLiteral("Fresh"), QString(), std::nullopt, Finding::Status::needsMoreEvidence);
    // The new finding takes the top of the rail even though the previous one was saved just before
    // it.
    ASSERT_EQ(workspace->findings().first().title, QStringLiteral("Fresh"));
    EXPECT_EQ(workspace->selectedFindingId(), workspace->findings().first().id);
    EXPECT_EQ(workspace->editor().title(), QStringLiteral("Fresh"));
    EXPECT_TRUE(workspace->evidence().isEmpty());
    EXPECT_EQ(stored(existing.id).title, QStringLiteral("Existing, edited"));
}

TEST_F(FindingsWorkspaceStateTest, deletingSelectsTheLatestRemainingFinding)
{
    const Finding middle = addFinding(QStringLiteral("Middle"), 20);
    const Finding latest = addFinding(QStringLiteral("Latest"), 5);
    addFinding(QStringLiteral("Oldest"), 40);
    // Gives the finding a link, so that deleting it can be seen to take its evidence along.
    addLink(middle.id, acceptedSampleCoding().first().id);
    const auto workspace = makeWorkspace(middle.id);

    // Only marks the finding as waiting for confirmation; confirmDelete() does the deleting and
    // clears the mark.
    workspace->requestDelete(middle);
    ASSERT_TRUE(workspace->pendingDeleteFinding());
    workspace->confirmDelete();
    // Latest is 5 minutes back and Oldest 40, so the choice goes by date.
    EXPECT_EQ(workspace->selectedFindingId(), latest.id);
    EXPECT_EQ(workspace->findings().size(), 2);
    EXPECT_TRUE(store().fetchEvidence(middle.id).isEmpty());
    EXPECT_FALSE(workspace->pendingDeleteFinding());
}

TEST_F(FindingsWorkspaceStateTest, anAutosaveForADeletedFindingWritesNothingAndSucceeds)
{
    const auto workspace = makeWorkspace();
    // The id belongs to no stored finding, as when a save comes after a delete. Saving must not
    // insert it again, and reports success since there is nothing left to keep.
    const FindingDraft draft { QUuid::createUuid(), QStringLiteral("Gone"), QString(), std::nullopt,
                               Finding::Status::developing };
    EXPECT_TRUE(workspace->saveFinding(draft));
    EXPECT_TRUE(store().fetchAllFindings().isEmpty());
}

// Follows one excerpt from offer to link and back, with the picker's count as the measure: 4
// offered, 3 while it is attached, 4 again after removal.
TEST_F(FindingsWorkspaceStateTest, evidenceIsAttachedRefinedAndRemovedThroughTheSelectedFinding)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    const auto workspace = makeWorkspace();
    const int offered = int(pickerOptions(*workspace).size());
    ASSERT_EQ(offered, 4);

    const EvidenceOption option = pickerOptions(*workspace).first();
    workspace->addEvidence(option, Role::complicates, QStringLiteral("first reading"));
    QuilletTest::settle(session());
    ASSERT_EQ(workspace->attachedEvidence().size(), 1);
    EXPECT_EQ(workspace->attachedEvidence().first().text, option.text);
    EXPECT_EQ(pickerOptions(*workspace).size(), offered - 1);
    // The same excerpt for the same finding, now with another role: attaching does not double as a
    // way to change a link, and updateEvidence() below is there for that.
    workspace->addEvidence(option, Role::supports, QString());
    QuilletTest::settle(session());
    EXPECT_EQ(workspace->attachedEvidence().size(), 1) << "an existing link stores nothing and says nothing";
    EXPECT_FALSE(workspace->saveError());

    const FindingEvidence link = workspace->evidence().first();
    workspace->updateEvidence(link, Role::context, QStringLiteral("situates it"));
    EXPECT_EQ(store().fetchEvidence(finding.id).first().role, Role::context);
    // The creation time must survive a change of role or note, so the link is changed in place and
    // not replaced by a new one.
    EXPECT_EQ(store().fetchEvidence(finding.id).first().createdAt, link.createdAt);

    workspace->openEvidence(workspace->attachedEvidence().first());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first, sampleRecordingId);

    // This copy was taken before the update and still carries the old role and note, so removal
    // cannot depend on them.
    workspace->removeEvidence(link);
    EXPECT_TRUE(workspace->evidence().isEmpty());
    EXPECT_EQ(pickerOptions(*workspace).size(), offered);
}

// Sets a finding that cites all four accepted excerpts against one that cites none, since what can
// be attached is counted per finding.
TEST_F(FindingsWorkspaceStateTest, onlyCitedExcerptsAreKeptAndWhatIsLeftToAttachIsCounted)
{
    const Finding citesAll = addFinding(QStringLiteral("Cites every excerpt"), 5);
    const Finding citesNone = addFinding(QStringLiteral("Cites nothing"), 30);
    for (const CodeAssignment &coded : acceptedSampleCoding())
        addLink(citesAll.id, coded.id);
    const auto workspace = makeWorkspace();
    ASSERT_EQ(workspace->selectedFindingId(), citesAll.id);
    EXPECT_EQ(workspace->sources().assignments().size(), 4) << "the excerpts evidence cites, not all the coding";
    EXPECT_FALSE(workspace->canAddEvidence()) << "the rejected suggestion is not there to attach";
    EXPECT_TRUE(pickerOptions(*workspace).isEmpty());
    // The selection moves to the finding without links, and the same four excerpts become
    // available again.
    workspace->select(citesNone.id);
    EXPECT_TRUE(workspace->canAddEvidence());
    EXPECT_EQ(pickerOptions(*workspace).size(), 4) << "excerpts another finding cites stay available";
}

// Writes go past the workspace, and it is not asked to load again. What it shows afterwards has to
// come from following the session's changes.
TEST_F(FindingsWorkspaceStateTest, whatOtherScreensWriteReachesTheOpenScreen)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    const CodeAssignment coded = acceptedSampleCoding().first();
    const auto workspace = makeWorkspace();
    ASSERT_TRUE(workspace->attachedEvidence().isEmpty());

    addLink(finding.id, coded.id);
    Code code = *store().fetchCode(coded.codeId);
    code.name = QStringLiteral("Renamed elsewhere");
    session().updateCode(code);
    Finding retitled = finding;
    retitled.title = QStringLiteral("Retitled elsewhere");
    session().updateFinding(retitled);
    // Lets the workspace catch up with all three writes, the link, the code's name and the title,
    // before it is checked.
    QuilletTest::settle(session());
    ASSERT_EQ(workspace->attachedEvidence().size(), 1);
    EXPECT_EQ(workspace->attachedEvidence().first().codeName, QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(workspace->findings().first().title, QStringLiteral("Retitled elsewhere"));
    EXPECT_EQ(workspace->selectedFindingId(), finding.id);
}

TEST_F(FindingsWorkspaceStateTest, evidenceWritesThatFailKeepTheLinksAndRaiseTheSaveAlert)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    const CodeAssignment coded = acceptedSampleCoding().first();
    const FindingEvidence link = addLink(finding.id, coded.id);
    const auto workspace = makeWorkspace();

    // Set up after the link is stored, so that its removal is the write that fails.
    refuseWritesTo("finding_evidence");
    workspace->removeEvidence(link);
    ASSERT_TRUE(workspace->saveError());
    // The card must stay because the link is still in the store.
    EXPECT_EQ(workspace->evidence().size(), 1);
    // Cleared so that the error checked below has to be a new one.
    workspace->dismissSaveError();

    allowWritesTo("finding_evidence");
    // Deleted through the session, not through the workspace. Writes are allowed again, so the
    // next error comes from the missing finding and not from the store refusing.
    session().deleteFinding(finding.id);
    workspace->addEvidence(pickerOptions(*workspace).first(), Role::supports, QString());
    ASSERT_TRUE(workspace->saveError());
    EXPECT_EQ(workspace->saveError()->message, QStringLiteral("This finding no longer exists."));
}

TEST_F(FindingsWorkspaceStateTest, aLinkWhoseExcerptWasDeletedStaysAsAMissingSourceThatOpensNothing)
{
    const Finding finding = addFinding(QStringLiteral("Export friction"));
    const QList<CodeAssignment> coded = acceptedSampleCoding();
    addLink(finding.id, coded[0].id);
    addLink(finding.id, coded[1].id, Role::complicates);
    // The excerpt's line is gone, but the link row is kept (as when rows were written by another version).
    execute("DELETE FROM \"segment\" WHERE id = '"
            + coded[1].segmentId.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "'");
    // Made after the delete, so the load itself meets a link that points to no excerpt.
    const auto workspace = makeWorkspace();

    const QList<AttachedEvidence> attached = workspace->attachedEvidence();
    ASSERT_EQ(attached.size(), 2);
    // The link keeps its place in the list and is marked, instead of being dropped.
    EXPECT_TRUE(attached[1].isMissingSource());
    workspace->openEvidence(attached[1]);
    EXPECT_TRUE(opened.isEmpty());
    const FindingEvidenceSummary summary = workspace->evidenceSummary();
    // The total counts links, including the broken one. The recording count is 1 because the
    // excerpt that remains comes from the sample recording.
    EXPECT_EQ(summary.total, 2);
    EXPECT_EQ(summary.recordingCount, 1);
    EXPECT_EQ(workspace->evidenceSelectionContext().linkedRecordingIDs, QSet<QUuid> { sampleRecordingId });
}

TEST_F(FindingsWorkspaceStateTest, aFailedReadKeepsWhatCameBeforeIt)
{
    const Finding first = addFinding(QStringLiteral("First"));
    const auto workspace = makeWorkspace();
    ASSERT_EQ(workspace->selectedFindingId(), first.id);

    // Written behind the session, so only the next load sees them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Uses the store directly, so the session announces nothing and the workspace goes on showing
    // one finding until it loads again.
    session().storeForJobs().insertFinding(Finding { QUuid::createUuid(), QStringLiteral("Second"), QString(),
                                                     std::nullopt, Finding::Status::developing, now, now });
    session().storeForJobs().insertResearchQuestion(
        ResearchQuestion { QUuid::createUuid(), QStringLiteral("Why?"), QString(), now, now });
    // With the table renamed, the read of the questions fails in the store, while the findings can
    // still be read.
    execute("ALTER TABLE \"research_question\" RENAME TO \"research_question_away\"");
    workspace->loadData();
    QuilletTest::settle(session());
    ASSERT_TRUE(workspace->loadError());
    EXPECT_EQ(workspace->findings().size(), 2) << "the findings were read before the failure";
    // The question "Why?" was stored before the table was renamed, so the empty list shows that
    // the read failed, not that there was nothing to find.
    EXPECT_TRUE(workspace->researchQuestions().isEmpty()) << "the failing read keeps its previous value";
    // Second is newer and would be the default choice; a reload keeps the current selection
    // instead.
    EXPECT_EQ(workspace->selectedFindingId(), first.id);
}

TEST_F(FindingsWorkspaceStateTest, theRailNamesTheQuestionOrCrossCutting)
{
    const ResearchQuestion question { QUuid::createUuid(), QStringLiteral("How do nurses decide?"), QString(),
                                      QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc() };
    session().insertResearchQuestion(question);
    const Finding answered = addFinding(QStringLiteral("Answered"), 0, question.id);
    // Points to a question that does not exist, which the rail treats like a finding without a
    // question.
    const Finding orphaned = addFinding(QStringLiteral("Orphaned"), 5, QUuid::createUuid());
    const auto workspace = makeWorkspace();
    EXPECT_EQ(workspace->questionLine(answered), QStringLiteral("Q \u00B7 How do nurses decide?"));
    EXPECT_EQ(workspace->questionLine(orphaned), QStringLiteral("Cross-cutting"));
    // Answered is the later of the two, so it is the one loaded in the editor.
    EXPECT_EQ(workspace->editor().questionNote(), QStringLiteral("This finding contributes to this inquiry thread."));
}

TEST_F(FindingsWorkspaceStateTest, closingTheReviewQueueReadsEverythingAgainAndKeepsTheSelection)
{
    const Finding older = addFinding(QStringLiteral("Older"), 30);
    // There so that a reload falling back to the default would be noticed: Latest would then be
    // selected instead of Older.
    addFinding(QStringLiteral("Latest"), 5);
    const auto workspace = makeWorkspace(older.id);
    workspace->setPresentingEvidenceReviewQueue(true);
    // Added while the queue is open, as a review would do; closing has to bring it into the
    // evidence shown.
    addLink(older.id, acceptedSampleCoding().first().id);
    workspace->setPresentingEvidenceReviewQueue(false);
    QuilletTest::settle(session());
    EXPECT_EQ(workspace->selectedFindingId(), older.id);
    EXPECT_EQ(workspace->evidence().size(), 1);
}

TEST_F(FindingsWorkspaceStateTest, theEvidenceMapFilterNarrowsTheCardsAndResetsOnSwitch)
{
    const Finding first = addFinding(QStringLiteral("First"), 5);
    const Finding second = addFinding(QStringLiteral("Second"), 30);
    // The filter goes by recording, so a second one is needed beside the sample's, with a coded
    // line of its own 12 seconds in.
    const Recording other = addRecording(QStringLiteral("Ward interview"));
    const CodeAssignment otherLine = addCodedLine(other.id, 12, QStringLiteral("Nights are quieter."));
    addLink(first.id, acceptedSampleCoding().first().id);
    addLink(first.id, otherLine.id);
    const auto workspace = makeWorkspace();
    FindingEditorState &editor = workspace->editor();
    ASSERT_EQ(editor.evidence().size(), 2);

    // Leaves one of the two cards, the one whose excerpt comes from the ward interview.
    editor.setSelectedRecordingID(other.id);
    ASSERT_EQ(editor.visibleEvidence().size(), 1);
    EXPECT_EQ(editor.evidenceSectionDescription(), QStringLiteral("Showing the exact excerpts from Ward interview."));
    // Takes away the last card the filter lets through. The link to the sample recording still
    // exists but stays hidden.
    workspace->removeEvidence(editor.visibleEvidence().first().link);
    EXPECT_TRUE(editor.visibleEvidence().isEmpty());
    EXPECT_EQ(editor.selectedRecordingID(), other.id) << "only Show All or a switch clears the filter";
    // With no excerpt left under the filter, the text falls back to the general one instead of
    // naming the recording.
    EXPECT_EQ(editor.evidenceSectionDescription(),
              QStringLiteral("Each card is a live link to its exact coded range, not copied text."));

    // A filter carried over could hide the next finding's evidence, so a switch clears it.
    workspace->select(second.id);
    EXPECT_EQ(editor.selectedRecordingID(), std::nullopt);
}

} // namespace
