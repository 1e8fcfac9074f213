/*
 * Follows transcription runs from the request in a window to the stored result, through cancels,
 * failures, deletions, closed windows and restarts. A run belongs to the application's
 * coordinator, while windows show its progress and put a stored status of transcribing down to a
 * live run or to an interrupted one. The scripted engine holds runs at a gate so that a test can
 * look at the state in the middle. Set waitsForRelease before starting a run, and pair each held
 * run with a release or a cancel. After a restart the engine must be installed again, since the
 * coordinator is new.
 */
#include "RecordingTestSupport.h"

#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <editor/TranscriptEditorState.h>
#include <editor/TranscriptEditorView.h>
#include <recordings/FirstTranscriptionSheet.h>
#include <recordings/RecordingProcessingDetailView.h>
#include <recordings/RetranscriptionSheet.h>
#include <services/TranscriptionCoordinatorError.h>
#include <services/TranscriptionPhaseDisplay.h>
#include <shell/DestinationTable.h>
#include <shell/ProjectView.h>
#include <shell/ScreenRouter.h>

#include <BrevaneTranscription/ModelDownloadError.h>

#include <QDeadlineTimer>
#include <QMenu>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>

using namespace RecordingTest;

namespace {

class TranscriptionRunTest : public WindowFixture
{
protected:
    // Once this passes, the run has reported its phases on the worker. The window may not have
    // heard of them yet, as that takes the event loop.
    void waitUntilEngineWaits()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isWaiting(); }, 10000));
    }

    // Reads the database rather than a window's copy. The recording must exist, as the result is
    // dereferenced unchecked.
    RecordingStatus storedStatus(const QUuid &id) const { return database().fetchRecording(id)->status; }
};

// One run from import to transcript, seen by the window that started it and by a second one opened
// while it goes on.
TEST_F(TranscriptionRunTest, AnImportOpensTheSheetAndItsRunShowsPhasesUntilTheTranscriptIsStored)
{
    auto window = newWindow();
    // Counts the requests for the user's attention over the whole test; the one expected comes
    // from the end of the run, not from the import.
    QSignalSpy attention(&window->transcriptions(), &TranscriptionFlow::attentionRequested);
    window->imports().importFile(tonePath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(window->transcriptions().pendingFirstTranscribe()); }, 10000));
    ASSERT_EQ(window->recordings().size(), 1);
    const Recording recording = window->recordings().first();
    EXPECT_EQ(recording.displayName, QStringLiteral("tone"));
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(recording.id));
    EXPECT_EQ(window->transcriptions().pendingFirstTranscribe()->id, recording.id);
    EXPECT_FALSE(window->imports().progress());

    // Set before the start, so the run stops after its second phase, transcribing at 0.5, and the
    // middle of it can be examined.
    engine->waitsForRelease = true;
    window->transcriptions().setFirstTranscribeSpeakerHint(5);
    window->transcriptions().startFirstTranscription();
    EXPECT_FALSE(window->transcriptions().pendingFirstTranscribe());
    // The hint is used up by the start, so it cannot carry over to the next recording. The run
    // keeps its own copy, which the engine sees as 5 further down.
    EXPECT_FALSE(window->transcriptions().firstTranscribeSpeakerHint());
    // The entry is there as soon as the start returns, before the event loop has turned and before
    // the engine reports anything.
    EXPECT_EQ(window->statusOverride(recording), TranscriptionPhaseDisplay::starting());
    waitUntilEngineWaits();
    // The engine has already reported this phase, but the report still has to reach the window's
    // thread, so the text is waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->statusOverride(recording)->text() == QStringLiteral("Transcribing\u2026"); }, 10000));
    EXPECT_EQ(window->statusOverride(recording)->fraction(), 0.5);
    EXPECT_EQ(storedStatus(recording.id), RecordingStatus::transcribing);
    EXPECT_EQ(DestinationTable::screenFor(*window, ProjectSidebarItem::recording(recording.id)),
              DestinationTable::Screen::processing);

    // A run that is still going is never interrupted, and never started twice.
    auto second = newWindow();
    // The second window reads a row stored as transcribing, which alone looks just like an
    // interrupted run. The coordinator's live run is what tells the difference.
    EXPECT_FALSE(second->orphanedIDs().contains(recording.id));
    EXPECT_EQ(second->statusOverride(recording)->kind(), RecordingStatusOverride::Kind::progress);
    EXPECT_TRUE(coordinator().scanForOrphanedRecordings(*app->currentBundle()).isEmpty());
    // A request from a window is dropped without a question, while the coordinator, asked directly
    // below, throws.
    window->requestFirstTranscription(recording);
    EXPECT_FALSE(window->transcriptions().pendingFirstTranscribe());
    EXPECT_THROW(coordinator().startRun(recording, *app->currentBundle(), false, std::nullopt),
                 TranscriptionCoordinatorError);

    // Waiting for the runs also waits for the window's later reads, so the checks below see the
    // stored end state.
    engine->release();
    waitForRuns(*window);
    EXPECT_EQ(engine->lastHint(), 5);
    // The engine was given the package's copy, not the file the user picked.
    EXPECT_EQ(engine->lastAudioPath(), app->currentBundle()->filePath(recording.originalRelpath));
    EXPECT_EQ(storedStatus(recording.id), RecordingStatus::transcribed);
    EXPECT_EQ(database().fetchRecordingSegments(recording.id).size(), 2);
    EXPECT_EQ(database().fetchRecordingSpeakers(recording.id).size(), 2);
    // Counts over the whole database, which holds one recording, so nothing was stored twice or
    // under another id.
    EXPECT_EQ(database().fetchAllDiarizationSegments().size(), 2);
    EXPECT_TRUE(window->activeProgress().isEmpty());
    EXPECT_FALSE(window->transcriptions().isTranscribing(recording.id));
    EXPECT_FALSE(window->loadError());
    EXPECT_EQ(attention.count(), 1);
    EXPECT_EQ(window->recording(recording.id)->status, RecordingStatus::transcribed);
    EXPECT_EQ(DestinationTable::screenFor(*window, ProjectSidebarItem::recording(recording.id)),
              DestinationTable::Screen::transcriptEditor);
    // The other window heard of the end too.
    EXPECT_TRUE(second->activeProgress().isEmpty());
    EXPECT_EQ(second->recording(recording.id)->status, RecordingStatus::transcribed);
}

// Six cases: a first run and a re-transcription, each cancelled, failed and offline. A first run
// ends as cancelled or failed; a re-transcription falls back to transcribed with its old
// transcript and codes. An empty alert title marks the cases that should end quietly.
TEST_F(TranscriptionRunTest, CancelsAndFailuresEndEachKindOfRunAsItShould)
{
    enum class End { cancel, failure, noNetwork };
    struct Row
    {
        const char *name;
        bool isRetranscription;
        End end;
        RecordingStatus status;
        QString alertTitle;
    };
    const Row rows[] = {
        { "first, cancelled", false, End::cancel, RecordingStatus::cancelled, {} },
        { "first, failed", false, End::failure, RecordingStatus::failed, QStringLiteral("Transcription Failed") },
        { "first, offline", false, End::noNetwork, RecordingStatus::failed,
          QStringLiteral("Connect to the Internet Once") },
        { "again, cancelled", true, End::cancel, RecordingStatus::transcribed, {} },
        { "again, failed", true, End::failure, RecordingStatus::transcribed, QStringLiteral("Transcription Failed") },
        { "again, offline", true, End::noNetwork, RecordingStatus::transcribed,
          QStringLiteral("Connect to the Internet Once") },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Recording recording = row.isRetranscription ? addCodedRecording(QString::fromUtf8(row.name))
                                                          : importTone(QString::fromUtf8(row.name));
        // Taken before the run, so one comparison serves both kinds: for a first run the list is
        // empty and must stay so, for a re-transcription it holds the old words.
        const QStringList before = segmentTexts(recording.id);
        const int codedBefore = database().fetchRecordingCodeAssignments(recording.id).size();
        auto window = newWindow();
        QSignalSpy attention(&window->transcriptions(), &TranscriptionFlow::attentionRequested);
        // Only the cancelled rows may hold. The others are not released by anyone, so they would
        // wait until the time limit.
        engine->waitsForRelease = row.end == End::cancel;
        // The engine is shared by the rows, so the failure of the row before must be cleared.
        engine->failure = {};
        if (row.end == End::failure)
            engine->failure = [] { throw TranscriptionError(QStringLiteral("The recognizer ran out of memory.")); };
        if (row.end == End::noNetwork) {
            engine->failure = [] {
                throw ModelDownloadError(QStringLiteral("The speech model could not be downloaded."),
                                         ModelDownloadError::Domain::Network, QNetworkReply::HostNotFoundError,
                                         QStringLiteral("Host not found"));
            };
        }
        if (row.isRetranscription) {
            // Both kinds take the user's way, a request that opens a question and a start that
            // answers it, so the window knows which kind of run it began.
            window->requestRetranscription(recording);
            window->transcriptions().startRetranscription();
        } else {
            window->requestFirstTranscription(recording);
            window->transcriptions().startFirstTranscription();
        }
        if (row.end == End::cancel) {
            // The cancel is given only once the run is held, so it arrives in the middle and not
            // before the engine was called.
            waitUntilEngineWaits();
            window->cancelTranscription(recording.id);
        }
        waitForRuns(*window);

        EXPECT_EQ(storedStatus(recording.id), row.status);
        // Covers the texts; the next check covers the codes, which would be lost if the old
        // segments were replaced and then put back under new ids.
        EXPECT_EQ(segmentTexts(recording.id), before);
        EXPECT_EQ(database().fetchRecordingCodeAssignments(recording.id).size(), codedBefore);
        // A row with a title needs both that title and an error on show.
        EXPECT_EQ(window->loadErrorTitle() == row.alertTitle && bool(window->loadError()), !row.alertTitle.isEmpty());
        if (row.end == End::failure) {
            EXPECT_EQ(window->loadError()->message, QStringLiteral("The recognizer ran out of memory."));
        }
        if (row.end == End::noNetwork) {
            // These words are in neither of the strings thrown above, so the alert uses the
            // program's own text for a network failure instead of the exception's.
            EXPECT_THAT(window->loadError()->message.toStdString(), testing::HasSubstr("about 1.6 GB, once"));
        }
        // A cancel is the user's own doing and asks for no attention; a failure asks once.
        EXPECT_EQ(attention.count(), row.end == End::cancel ? 0 : 1);
        EXPECT_TRUE(window->activeProgress().isEmpty());
        EXPECT_EQ(window->recording(recording.id)->status, row.status);
        if (!row.isRetranscription) {
            // Only for first runs: a re-transcription ends as transcribed and has no such pane to
            // show.
            const RecordingProcessingDetailView::PaneState expected = row.end == End::cancel
                ? RecordingProcessingDetailView::PaneState::cancelled
                : RecordingProcessingDetailView::PaneState::failed;
            EXPECT_EQ(RecordingProcessingDetailView::stateFor(window->recording(recording.id)->status,
                                                              window->statusOverride(recording)),
                      expected);
        }
    }
}

// The success case of a re-transcription: new words in, old words and the excerpts coded on them
// out.
TEST_F(TranscriptionRunTest, ARetranscriptionReplacesTheTranscriptAndTheCodesOnIt)
{
    const Recording recording = addCodedRecording(QStringLiteral("Ward A"));
    auto window = newWindow();
    window->requestRetranscription(recording);
    // Set between the request and the start, as the sheet does it. The start clears the hint, and
    // the engine must still receive 3.
    window->transcriptions().setSpeakerCountHint(3);
    window->transcriptions().startRetranscription();
    EXPECT_FALSE(window->transcriptions().speakerCountHint());
    // During the run the window's copy still says transcribed; the live entry alone moves it off the editor.
    EXPECT_EQ(DestinationTable::screenFor(*window, ProjectSidebarItem::recording(recording.id)),
              DestinationTable::Screen::processing);
    waitForRuns(*window);
    EXPECT_EQ(engine->lastHint(), 3);
    EXPECT_EQ(segmentTexts(recording.id),
              (QStringList { QStringLiteral("Fresh words 1"), QStringLiteral("Fresh words 2") }));
    // The assignments pointed at the old segments, so they go with them.
    EXPECT_TRUE(database().fetchRecordingCodeAssignments(recording.id).isEmpty());
    EXPECT_EQ(storedStatus(recording.id), RecordingStatus::transcribed);
}

// The window puts the stored status right as it loads, because a transcript is still there. The
// recording then behaves like any transcribed one, and a retry must ask before replacing coded
// work.
TEST_F(TranscriptionRunTest, ARetranscriptionCutOffLastTimeIsAsItWasAndIsReplacedOnlyThroughItsQuestion)
{
    // The failing pass comes first, and each pass has a recording of its own, so the second does
    // not start from what the first left.
    for (const bool fails : { true, false }) {
        SCOPED_TRACE(fails ? "the new run fails" : "the new run succeeds");
        // As a quit or a crash during a re-transcription left it: stored as transcribing, the coded transcript
        // still there.
        const Recording recording = addCodedRecording(fails ? QStringLiteral("Ward A") : QStringLiteral("Ward B"));
        // Only the status is changed, which gives the same stored state as a run cut off before
        // its result was committed.
        database().updateRecordingStatus(recording.id, RecordingStatus::transcribing);
        auto window = newWindow();
        const Recording shown = *window->recording(recording.id);
        EXPECT_EQ(shown.status, RecordingStatus::transcribed);
        EXPECT_FALSE(window->statusOverride(shown));
        EXPECT_EQ(DestinationTable::screenFor(*window, ProjectSidebarItem::recording(recording.id)),
                  DestinationTable::Screen::transcriptEditor);
        // The correction is written to the database too and is not just the window's view of it.
        EXPECT_EQ(storedStatus(recording.id), RecordingStatus::transcribed);
        EXPECT_EQ(segmentTexts(recording.id),
                  (QStringList { QStringLiteral("Old words 1"), QStringLiteral("Old words 2") }));
        EXPECT_EQ(database().fetchRecordingCodeAssignments(recording.id).size(), 1);

        // A retry of it asks the re-transcription question, which tells that the codes are replaced.
        window->requestFirstTranscription(shown);
        EXPECT_FALSE(window->transcriptions().pendingFirstTranscribe());
        ASSERT_TRUE(window->transcriptions().pendingRetranscribe());
        EXPECT_EQ(window->transcriptions().pendingRetranscribe()->id, recording.id);

        // Both branches are spelled out as std::function, since a lambda and an empty function
        // have no common type for the conditional. The empty one also clears the failure of the
        // first pass.
        engine->failure = fails ? std::function<void()>([] { throw TranscriptionError(QStringLiteral("No.")); })
                                : std::function<void()>();
        window->transcriptions().startRetranscription();
        waitForRuns(*window);
        EXPECT_EQ(storedStatus(recording.id), RecordingStatus::transcribed);
        EXPECT_EQ(segmentTexts(recording.id),
                  fails ? (QStringList { QStringLiteral("Old words 1"), QStringLiteral("Old words 2") })
                        : (QStringList { QStringLiteral("Fresh words 1"), QStringLiteral("Fresh words 2") }));
        // Two in both passes: speakers are replaced along with the transcript. Added to the old
        // ones, they would make four.
        EXPECT_EQ(database().fetchRecordingSpeakers(recording.id).size(), 2);
        EXPECT_EQ(database().fetchRecordingCodeAssignments(recording.id).size(), fails ? 1 : 0);
    }
}

// Ctrl+Q while a first transcription and a re-transcription run, then the next launch.
TEST_F(TranscriptionRunTest, AQuitMidRunLeavesAFirstTranscriptionInterruptedAndARetranscriptionAsItWas)
{
    const Recording first = importTone(QStringLiteral("Ward A"));
    const Recording coded = addCodedRecording(QStringLiteral("Ward B"));
    // Both runs are to be still unfinished when the application is destroyed.
    engine->waitsForRelease = true;
    {
        // The inner scope ends the window before the application that it refers to.
        auto window = newWindow();
        window->transcriptions().runTranscription(first, false, std::nullopt);
        window->requestRetranscription(coded);
        window->transcriptions().startRetranscription();
        // The engine is called once the run has stored its status.
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->runCount() == 2; }, 10000));
        EXPECT_EQ(storedStatus(coded.id), RecordingStatus::transcribing);
    }
    const QString package = packagePath(QStringLiteral("Wards"));
    // Neither run has been released, so no result can have been stored by the time the application
    // goes.
    app.reset();
    app = launch();
    ASSERT_TRUE(app->currentBundle() || QuilletTest::landed(*app, app->openProject(package)));
    // The same engine object goes into the new application's coordinator. The fixture's shared
    // pointer kept it alive across the restart.
    app->transcriptionCoordinator().useEngine(engine, QString());
    // The retries below are to run straight through, so holding is turned off before the first of
    // them.
    engine->waitsForRelease = false;
    // The view takes over the window state; from here on it is reached through view.state().
    ProjectView view(*app, newWindow());
    view.resize(1180, 760);
    view.show();
    ProjectViewState &window = view.state();

    // The re-transcription changed nothing: the recording opens in the editor with its transcript and codes.
    EXPECT_EQ(storedStatus(coded.id), RecordingStatus::transcribed);
    // No override means that the recording is not shown as interrupted, although its stored status
    // was transcribing at the quit.
    EXPECT_FALSE(window.statusOverride(*window.recording(coded.id)));
    window.openRecording(coded.id);
    // The cast gives null when another screen is showing, so it checks the routing as well as
    // reaching the editor.
    auto *editor = qobject_cast<TranscriptEditorView *>(view.router()->currentScreen());
    ASSERT_NE(editor, nullptr);
    // The editor loads its transcript after it is shown, so its segments must not be read before
    // this.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->state().hasLoaded(); }, 10000));
    ASSERT_EQ(editor->state().segments().size(), 2);
    EXPECT_EQ(editor->state().segments().first().text, QStringLiteral("Old words 1"));
    // The coded excerpt hangs on the first segment, so finding it there shows that the segment
    // kept its id through the quit.
    ASSERT_EQ(editor->state().acceptedAssignments(editor->state().segments().first().id).size(), 1);

    // The first transcription is interrupted, and its retry asks the first-transcription question.
    window.openRecording(first.id);
    auto *pane = qobject_cast<RecordingProcessingDetailView *>(view.router()->currentScreen());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->paneState(), RecordingProcessingDetailView::PaneState::interrupted);
    ASSERT_NE(pane->emptyState()->actionButton(), nullptr);
    // A real click on the pane's button. The sheet is expected as soon as the click returns, with
    // no wait.
    QTest::mouseClick(pane->emptyState()->actionButton(), Qt::LeftButton);
    ASSERT_NE(view.firstTranscriptionSheet(), nullptr);
    EXPECT_EQ(view.retranscriptionSheet(), nullptr);
    QTest::mouseClick(view.firstTranscriptionSheet()->startButton(), Qt::LeftButton);
    waitForRuns(window);
    EXPECT_EQ(storedStatus(first.id), RecordingStatus::transcribed);
    EXPECT_EQ(segmentTexts(first.id),
              (QStringList { QStringLiteral("Fresh words 1"), QStringLiteral("Fresh words 2") }));

    // Re-transcribed again from the editor: its codes go once the question that says so has been answered.
    window.openRecording(coded.id);
    // Fetched again, because the screen was changed to another recording in between and the
    // earlier pointer may no longer be valid.
    editor = qobject_cast<TranscriptEditorView *>(view.router()->currentScreen());
    ASSERT_NE(editor, nullptr);
    QAction *retranscribe = nullptr;
    // The action is found by its visible text, ellipsis character included, so a change of wording
    // must be made here too.
    for (QAction *action : editor->findChild<QMenu *>(QStringLiteral("recordingActionsMenu"))->actions()) {
        if (action->text() == QStringLiteral("Re-transcribe\u2026"))
            retranscribe = action;
    }
    ASSERT_NE(retranscribe, nullptr);
    // Triggers the action without opening the menu, whose own event loop would block the test.
    retranscribe->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.retranscriptionSheet() != nullptr; }, 10000));
    // The question alone changes nothing: the codes are still stored until the button is clicked.
    EXPECT_EQ(database().fetchRecordingCodeAssignments(coded.id).size(), 1);
    QTest::mouseClick(view.retranscriptionSheet()->retranscribeButton(), Qt::LeftButton);
    waitForRuns(window);
    EXPECT_EQ(segmentTexts(coded.id),
              (QStringList { QStringLiteral("Fresh words 1"), QStringLiteral("Fresh words 2") }));
    EXPECT_TRUE(database().fetchRecordingCodeAssignments(coded.id).isEmpty());
    EXPECT_EQ(storedStatus(coded.id), RecordingStatus::transcribed);
}

// A window reads the recordings on the job runner and looks at what it read later, on its own thread; a run may
// end in between (the project opened again just as its transcription ends) or begin.
TEST_F(TranscriptionRunTest, OnlyARecordingReadAsTranscribingWithNoRunThenOrNowIsCutOff)
{
    // Cut off by a quit, as the next start finds it.
    const Recording orphan = importTone(QStringLiteral("Ward A"));
    // With no transcript to fall back on, this recording stays stored as transcribing when a
    // window loads it, unlike a coded one.
    database().updateRecordingStatus(orphan.id, RecordingStatus::transcribing);
    const Recording ending = importTone(QStringLiteral("Ward B"));
    const Recording going = importTone(QStringLiteral("Ward C"));
    // Cut off too, and retried once the read has begun.
    const Recording retried = importTone(QStringLiteral("Ward D"));
    database().updateRecordingStatus(retried.id, RecordingStatus::transcribing);
    auto window = newWindow();
    engine->waitsForRelease = true;
    window->transcriptions().runTranscription(ending, false, std::nullopt);
    // Ward B must be at the gate before Ward C starts, as release() frees the run held longest and
    // Ward B is to be the one that ends.
    waitUntilEngineWaits();
    window->transcriptions().runTranscription(going, false, std::nullopt);
    // The engine is called once the run has stored its status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->runCount() == 2; }, 10000));

    // Taken before the read: it holds Ward B and Ward C. Taken afterwards, it could miss a run
    // that ended in between, and that recording would look cut off.
    const QSet<QUuid> running = coordinator().runningRecordings();
    const QList<Recording> read = TranscriptionCoordinator::fetchRecordings(database(), running);
    for (const Recording &recording : read)
        ASSERT_EQ(recording.status, RecordingStatus::transcribing) << recording.displayName.toStdString();
    // Ward D had no run at the time of the read and has one now, so it must not be reported.
    window->transcriptions().runTranscription(retried, false, std::nullopt);
    // The run held longest, Ward B's, stores its transcript and gives its recording back.
    engine->release();
    // The recording is given back after its transcript is stored, which is why the status below
    // can be checked without another wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator().isTranscribing(ending.id); }, 10000));
    ASSERT_EQ(storedStatus(ending.id), RecordingStatus::transcribed);

    // Ward A had no run at either time. Ward B had one then, Ward C has one at both times and Ward
    // D has one now. Names are collected instead of ids, so a failure can be read.
    QStringList cutOff;
    for (const QUuid &id : coordinator().interruptedAmong(read, running))
        cutOff.append(database().fetchRecording(id)->displayName);
    EXPECT_EQ(cutOff, QStringList { orphan.displayName });
    // A fresh scan agrees: Ward B is now transcribed, Ward C and Ward D have live runs, and Ward A
    // is left.
    EXPECT_EQ(coordinator().scanForOrphanedRecordings(*app->currentBundle()).size(), 1);
}

// The engine cancels the run's token after its last check and still returns. The finished
// transcript must win over the late cancel, and the run counts as an ordinary success with its one
// request for attention.
TEST_F(TranscriptionRunTest, ACancelTooLateToStopTheEngineStillStoresTheResult)
{
    const Recording recording = importTone();
    auto window = newWindow();
    QSignalSpy attention(&window->transcriptions(), &TranscriptionFlow::attentionRequested);
    engine->cancelsAfterReturning = true;
    window->transcriptions().runTranscription(recording, false, std::nullopt);
    waitForRuns(*window);
    EXPECT_EQ(storedStatus(recording.id), RecordingStatus::transcribed);
    EXPECT_EQ(database().fetchRecordingSegments(recording.id).size(), 2);
    EXPECT_EQ(attention.count(), 1);
    EXPECT_FALSE(window->loadError());
}

// The engine finishes normally, and the failure comes when its result is to be stored for a row
// that no longer exists.
TEST_F(TranscriptionRunTest, ARecordingDeletedUnderItsRunEndsItAsAFailureThatStoresNothing)
{
    const Recording recording = importTone();
    auto window = newWindow();
    engine->waitsForRelease = true;
    window->transcriptions().runTranscription(recording, false, std::nullopt);
    waitUntilEngineWaits();
    // Removed by a path other than the window's own delete, which refuses while the run goes on.
    database().deleteRecordingCascade(recording.id);
    // Released after the row is gone, so the whole result meets the missing recording.
    engine->release();
    waitForRuns(*window);
    ASSERT_TRUE(window->loadError());
    EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Transcription Failed"));
    EXPECT_EQ(window->loadError()->message,
              QStringLiteral("No recording with id %1 was found.")
                  .arg(recording.id.toString(QUuid::WithoutBraces).toUpper()));
    // Checked over the whole database: no segment was stored before the missing recording was
    // noticed.
    EXPECT_TRUE(database().fetchAllSegments().isEmpty());
    EXPECT_TRUE(window->recordings().isEmpty());
}

// Each run has its own progress entry, and the end of one must leave the other's alone.
TEST_F(TranscriptionRunTest, TwoRunsAtOnceKeepTheirOwnEntries)
{
    const Recording first = importTone(QStringLiteral("Ward A"));
    const Recording second = importTone(QStringLiteral("Ward B"));
    auto window = newWindow();
    engine->waitsForRelease = true;
    window->transcriptions().runTranscription(first, false, std::nullopt);
    window->transcriptions().runTranscription(second, false, 2);
    // Both runs have entered the engine, though perhaps not reached the gate. A release made too
    // early is saved for the next run to be held, so the next step works either way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->runCount() == 2; }, 10000));
    EXPECT_EQ(window->activeProgress().size(), 2);
    engine->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->activeProgress().size() == 1; }, 10000));
    // Which run reached the gate first depends on the workers, so the test works out which one
    // ended instead of assuming it.
    const QUuid finished = window->activeProgress().contains(first.id) ? second.id : first.id;
    const QUuid running = finished == first.id ? second.id : first.id;
    EXPECT_EQ(storedStatus(finished), RecordingStatus::transcribed);
    EXPECT_EQ(storedStatus(running), RecordingStatus::transcribing);
    EXPECT_TRUE(window->transcriptions().isTranscribing(running));
    engine->release();
    waitForRuns(*window);
    EXPECT_EQ(storedStatus(running), RecordingStatus::transcribed);
}

// Three stages with one engine that holds every run until near the end: a window closed during a
// run, a project closed and opened again during a run, and a quit during a run.
TEST_F(TranscriptionRunTest, ARunOutlivesItsWindowAndAQuitLeavesItToBeFoundInterrupted)
{
    const Recording closed = importTone(QStringLiteral("Ward A"));
    engine->waitsForRelease = true;
    {
        auto window = newWindow();
        window->transcriptions().runTranscription(closed, false, std::nullopt);
        waitUntilEngineWaits();
    }
    engine->release();
    // No window is left to ask, so the coordinator's own list of runs is watched.
    EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator().runs().isEmpty(); }, 10000));
    EXPECT_EQ(storedStatus(closed.id), RecordingStatus::transcribed);
    EXPECT_EQ(database().fetchRecordingSegments(closed.id).size(), 2);

    // A project closed and opened again during a run: the new window follows the run to its end.
    const Recording reopened = importTone(QStringLiteral("Ward B"));
    auto first = newWindow();
    first->transcriptions().runTranscription(reopened, false, std::nullopt);
    waitUntilEngineWaits();
    const QString package = packagePath(QStringLiteral("Wards"));
    // Closes the project while Ward B's run is held. The run goes on, because the coordinator
    // belongs to the application and not to the project's window.
    app->closeProject();
    first.reset();
    ASSERT_TRUE(QuilletTest::landed(*app, app->openProject(package)));
    auto again = newWindow();
    // The new window did not start this run and learns of it from the coordinator.
    EXPECT_TRUE(again->transcriptions().isTranscribing(reopened.id));
    engine->release();
    waitForRuns(*again);
    EXPECT_EQ(again->recording(reopened.id)->status, RecordingStatus::transcribed);

    // Quitting mid-run writes no status: the next start finds the run interrupted.
    const Recording quit = importTone(QStringLiteral("Ward C"));
    auto window = newWindow();
    window->transcriptions().runTranscription(quit, false, std::nullopt);
    waitUntilEngineWaits();
    // Both windows refer to the application, so they go before it does.
    window.reset();
    again.reset();
    app.reset();
    app = launch();
    ASSERT_TRUE(app->currentBundle() || QuilletTest::landed(*app, app->openProject(package)));
    app->transcriptionCoordinator().useEngine(engine, QString());
    auto afterRestart = newWindow();
    const Recording interrupted = *afterRestart->recording(quit.id);
    // The stored status is left as the run wrote it at its start. That the run was interrupted is
    // shown by the window's override, not written to the database.
    EXPECT_EQ(interrupted.status, RecordingStatus::transcribing);
    EXPECT_EQ(afterRestart->statusOverride(interrupted), RecordingStatusOverride::interrupted());
    EXPECT_EQ(RecordingProcessingDetailView::stateFor(interrupted.status, afterRestart->statusOverride(interrupted)),
              RecordingProcessingDetailView::PaneState::interrupted);

    // The retry is not released by anyone, so holding must be off before it starts.
    engine->waitsForRelease = false;
    afterRestart->transcriptions().runTranscription(interrupted, false, std::nullopt);
    // The mark goes as soon as the retry starts, before the event loop turns. Otherwise the
    // recording would be shown as interrupted while its run goes on.
    EXPECT_FALSE(afterRestart->orphanedIDs().contains(quit.id));
    waitForRuns(*afterRestart);
    EXPECT_EQ(storedStatus(quit.id), RecordingStatus::transcribed);
}

// The project opened again just as its transcription ends: the window read the recordings while the run went on,
// and the read reaches it after the run has stored its transcript and given its recording back.
TEST_F(TranscriptionRunTest, AWindowWhoseReadARunOutlivedNeverMarksItInterrupted)
{
    // Waits for the workers without turning this thread's event loop, so what they post stays undelivered.
    const auto waitWithoutEvents = [](const std::function<bool()> &done) {
        // The ordinary wait helpers turn the event loop and would deliver the window's read too
        // early. This one only watches what other threads change, yields between looks and gives
        // up after 10 s.
        const QDeadlineTimer deadline(10000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::yieldCurrentThread();
        }
        return true;
    };
    const Recording recording = importTone();
    auto window = newWindow();
    engine->waitsForRelease = true;
    window->transcriptions().runTranscription(recording, false, std::nullopt);
    waitUntilEngineWaits();
    // The run's status write is announced: no read of the window below starts but its own.
    ASSERT_TRUE(QuilletTest::settle(session()));

    // Built directly and not through newWindow(), which settles the session and would deliver the
    // read that this test has to hold back.
    ProjectViewState reopened(*app, session());
    reopened.loadProject();
    // The window's reads are done, the run alone is left.
    ASSERT_TRUE(waitWithoutEvents([&] { return app->jobs().activeCount() == 1; }));
    engine->release();
    // The run's end happens on the worker and can be seen without events, so the window still has
    // its old read waiting.
    ASSERT_TRUE(waitWithoutEvents([&] { return !coordinator().isTranscribing(recording.id); }));
    ASSERT_EQ(storedStatus(recording.id), RecordingStatus::transcribed);
    // Now the event loop turns, and the window receives a read that says transcribing for a
    // recording whose run is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopened.recordingsKnown(); }, 10000));
    // Checked at the first moment the window knows its recordings, and again below once the later
    // reads are in, so that a brief wrong mark is caught as well as a lasting one.
    EXPECT_FALSE(reopened.orphanedIDs().contains(recording.id));
    waitForRuns(reopened);
    EXPECT_FALSE(reopened.orphanedIDs().contains(recording.id));
    EXPECT_EQ(reopened.recording(recording.id)->status, RecordingStatus::transcribed);
    EXPECT_FALSE(reopened.statusOverride(*reopened.recording(recording.id)));
}

} // namespace
