/*
 * Checks what a user sees and can do while a recording waits for, runs or ends a transcription. An
 * engine phase becomes a status override with text, fraction and checklist; the window holds one
 * per recording, and the processing pane and sidebar pill read it from there, falling back to the
 * stored status and the interrupted mark. Several tests push overrides into the window by hand, so
 * no engine has to run. Others go through the two sheets, which turn a pending request and a
 * speaker choice into a run. Order matters throughout: a stored status of transcribing becomes an
 * interrupted mark only when a window loads it.
 */
#include "RecordingTestSupport.h"

#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/BrevaneScreenTitle.h>
#include <design/BrevaneSpinner.h>
#include <design/BrevaneText.h>
#include <design/RecordingStatusPill.h>
#include <recordings/FirstTranscriptionSheet.h>
#include <recordings/RecordingProcessingDetailView.h>
#include <recordings/RetranscriptionSheet.h>
#include <services/TranscriptionPhaseDisplay.h>
#include <shell/ProjectSidebarModel.h>
#include <shell/ProjectView.h>

#include <BrevaneTranscription/whisper/WhisperRecognizerProvider.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using namespace RecordingTest;

namespace {

// Walks a table of phases through phaseOverride and compares each part of the result. Step numbers
// may repeat: fetching the model and preparing the diarizer both belong to step 2, so the text and
// not the step tells them apart.
TEST(TranscriptionPhaseDisplayTest, EachPhaseBecomesItsLineDetailFractionAndStep)
{
    // An empty detail or fraction is an expected result too: phases without a measurable share
    // must leave both unset rather than report zero.
    struct Row
    {
        TranscriptionPhase phase;
        QString text;
        std::optional<QString> detail;
        std::optional<double> fraction;
        int step;
    };
    // Builds the expected detail from the megabyte count alone. The count is the fraction of 1600
    // MB, so 0.5 gives 800.
    const auto download = [](const char *megabytes) {
        return QStringLiteral("Downloading the speech model: %1 MB of about 1.6 GB. This happens once; nothing from "
                              "your project is uploaded.")
            .arg(QString::fromLatin1(megabytes));
    };
    // The download rows cover both sides of the range. At -0.2 the count stops at 0 MB, yet the
    // fraction still comes out as -0.2, so whoever draws it can't assume a value from 0 to 1.
    const Row rows[] = {
        { TranscriptionPhase::downloadingWhisperModel(-0.2), QStringLiteral("Downloading speech model\u2026"),
          download("0"), -0.2, 2 },
        { TranscriptionPhase::downloadingWhisperModel(0.0), QStringLiteral("Downloading speech model\u2026"),
          download("0"), 0.0, 2 },
        { TranscriptionPhase::downloadingWhisperModel(0.5), QStringLiteral("Downloading speech model\u2026"),
          download("800"), 0.5, 2 },
        // Beyond 1 the count stops at the whole model, while the fraction is passed on as reported.
        { TranscriptionPhase::downloadingWhisperModel(1.2), QStringLiteral("Downloading speech model\u2026"),
          download("1600"), 1.2, 2 },
        { TranscriptionPhase::transcribing(0.25), QStringLiteral("Transcribing\u2026"),
          QStringLiteral("Large recordings are split into overlapping chunks and processed in parallel on this "
                         "computer."),
          0.25, 3 },
        { TranscriptionPhase::decodingAudio(), QStringLiteral("Decoding audio\u2026"), std::nullopt, std::nullopt, 1 },
        { TranscriptionPhase::preparingDiarizer(), QStringLiteral("Preparing speaker detection\u2026"), std::nullopt,
          std::nullopt, 2 },
        { TranscriptionPhase::diarizing(), QStringLiteral("Separating speakers\u2026"), std::nullopt, std::nullopt, 4 },
        { TranscriptionPhase::merging(), QStringLiteral("Building transcript\u2026"), std::nullopt, std::nullopt, 5 },
    };
    for (const Row &row : rows) {
        // Names the failing row by its text. The four download rows share one text, so for them
        // the compared values have to tell which one failed.
        SCOPED_TRACE(row.text.toStdString());
        const RecordingStatusOverride shown = TranscriptionPhaseDisplay::phaseOverride(row.phase);
        EXPECT_EQ(shown.kind(), RecordingStatusOverride::Kind::progress);
        EXPECT_EQ(shown.text(), row.text);
        EXPECT_EQ(shown.detail(), row.detail);
        // This compares doubles exactly, which works because the fraction is handed on without
        // arithmetic. Rounding or clamping it in phaseOverride would break the out-of-range rows.
        EXPECT_EQ(shown.fraction(), row.fraction);
        // Has to be an ASSERT, since the lines after it dereference the checklist.
        ASSERT_TRUE(shown.checklist());
        EXPECT_EQ(shown.checklist()->currentIndex, row.step);
        EXPECT_TRUE(shown.checklist()->note);
    }
}

// phaseChecklist takes a step counted from 1 and pulls anything outside 1 to 5 to the nearest end.
// Completed, current and upcoming steps add up to five in each case here.
TEST(TranscriptionPhaseDisplayTest, TheChecklistKeepsItsStepWithinTheFive)
{
    // Step 0 is treated as step 1: nothing completed, the first step current and the other four
    // upcoming.
    const RecordingProgressChecklist below = TranscriptionPhaseDisplay::phaseChecklist(0, std::nullopt);
    EXPECT_EQ(below.currentIndex, 1);
    EXPECT_EQ(below.totalCount, 5);
    EXPECT_TRUE(below.completedSteps.isEmpty());
    EXPECT_EQ(below.currentStep, QStringLiteral("Decode media"));
    EXPECT_EQ(below.upcomingSteps.size(), 4);

    // Step 9 is treated as step 5, so four steps are completed and none is left. The note passes
    // through unchanged.
    const RecordingProgressChecklist above = TranscriptionPhaseDisplay::phaseChecklist(9, QStringLiteral("n"));
    EXPECT_EQ(above.currentIndex, 5);
    EXPECT_EQ(above.completedSteps.size(), 4);
    EXPECT_EQ(above.currentStep, QStringLiteral("Build transcript"));
    EXPECT_TRUE(above.upcomingSteps.isEmpty());
    EXPECT_EQ(above.note, QStringLiteral("n"));

    // An in-range step splits the list in order: step 3 has two names before it and two after it.
    const RecordingProgressChecklist middle = TranscriptionPhaseDisplay::phaseChecklist(3, std::nullopt);
    EXPECT_EQ(middle.completedSteps,
              (QStringList { QStringLiteral("Decode media"), QStringLiteral("Prepare local models") }));
    EXPECT_EQ(middle.currentStep, QStringLiteral("Transcribe speech"));
    EXPECT_EQ(middle.upcomingSteps,
              (QStringList { QStringLiteral("Separate speakers"), QStringLiteral("Build transcript") }));
}

class ProcessingPaneTest : public WindowFixture
{
protected:
    // Finds a text of the empty state by its object name. The pane must be showing an empty state
    // that has such a child, so callers assert emptyState() first; renaming the object in the view
    // breaks this lookup.
    QString emptyStateText(const RecordingProcessingDetailView &pane, const char *name) const
    {
        return pane.emptyState()->findChild<BrevaneText *>(QString::fromLatin1(name))->text();
    }
};

// Each row sets a stored status, with or without the interrupted mark, and expects the matching
// title, message and button. Transcribing appears twice because the mark alone decides between
// waiting and interrupted.
TEST_F(ProcessingPaneTest, EachStateWithoutALiveRunOffersItsAction)
{
    // The orphaned flag asks for a second project load once the status is stored, which is what
    // sets the interrupted mark.
    struct Row
    {
        RecordingStatus status;
        bool orphaned;
        RecordingProcessingDetailView::PaneState state;
        QString title;
        QString message;
        QString action;
    };
    const Row rows[] = {
        { RecordingStatus::imported, false, RecordingProcessingDetailView::PaneState::notTranscribedYet,
          QStringLiteral("Not Transcribed Yet"), QStringLiteral("Ward A hasn't been transcribed yet."),
          QStringLiteral("Start Transcription") },
        // Stored as transcribing with no mark (no window saw it cut off): it is still only waiting.
        { RecordingStatus::transcribing, false, RecordingProcessingDetailView::PaneState::notTranscribedYet,
          QStringLiteral("Not Transcribed Yet"), QStringLiteral("Ward A hasn't been transcribed yet."),
          QStringLiteral("Start Transcription") },
        { RecordingStatus::failed, false, RecordingProcessingDetailView::PaneState::failed,
          QStringLiteral("Transcription Failed"),
          QStringLiteral("Ward A couldn't be transcribed. Retry, or check the audio file if it keeps failing."),
          QStringLiteral("Retry Transcription") },
        { RecordingStatus::cancelled, false, RecordingProcessingDetailView::PaneState::cancelled,
          QStringLiteral("Transcription Cancelled"), QStringLiteral("Ward A's transcription was cancelled."),
          QStringLiteral("Retry Transcription") },
        { RecordingStatus::transcribing, true, RecordingProcessingDetailView::PaneState::interrupted,
          QStringLiteral("Interrupted"),
          QStringLiteral("Ward A didn't finish last time \u2014 Quillet quit or crashed mid-run. Nothing was lost; "
                         "retry to start again from the top."),
          QStringLiteral("Retry Transcription") },
    };
    // One recording serves all rows, so each pass has to undo the status left by the one before.
    const Recording recording = importTone();
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.state));
        // Reset before the window is made. Otherwise the transcribing status left by the second
        // row would be there when the next window loads, and that window would mark the recording
        // as cut off.
        database().updateRecordingStatus(recording.id, RecordingStatus::imported);
        // A new window for each row also starts without the pending request that the click of the
        // previous row left behind.
        auto window = newWindow();
        // The status changes after the window loaded: only a load marks a cut-off run.
        database().updateRecordingStatus(recording.id, row.status);
        QuilletTest::settle(session());
        // Loading again now finds transcribing in the store with no live run behind it, and so
        // sets the mark.
        if (row.orphaned) {
            window->loadProject();
            QuilletTest::settle(session());
        }
        // Declared after the window it works on, so it is destroyed first.
        RecordingProcessingDetailView pane(*window, recording.id);
        EXPECT_EQ(pane.paneState(), row.state);
        ASSERT_NE(pane.emptyState(), nullptr);
        EXPECT_EQ(emptyStateText(pane, "emptyStateTitle"), row.title);
        EXPECT_EQ(emptyStateText(pane, "emptyStateMessage"), row.message);
        ASSERT_NE(pane.emptyState()->actionButton(), nullptr);
        EXPECT_EQ(pane.emptyState()->actionButton()->text(), row.action);
        // Start and Retry lead to the same place: the click only files a first-transcription
        // request for this recording, and the run waits for the sheet to be confirmed.
        QTest::mouseClick(pane.emptyState()->actionButton(), Qt::LeftButton);
        ASSERT_TRUE(window->transcriptions().pendingFirstTranscribe());
        EXPECT_EQ(window->transcriptions().pendingFirstTranscribe()->id, recording.id);
    }
}

// The pane must pick up a rename while it is open, without being built again.
TEST_F(ProcessingPaneTest, TheRecordingsNameTitlesThePaneAndFollowsARename)
{
    const Recording recording = importTone();
    auto window = newWindow();
    RecordingProcessingDetailView pane(*window, recording.id);
    // The pane has to be shown, because a child widget of a hidden parent never counts as visible.
    pane.resize(900, 600);
    pane.show();
    ASSERT_TRUE(pane.title()->isVisible());
    EXPECT_EQ(pane.title()->text(), recording.displayName);
    EXPECT_GT(pane.title()->height(), 0);

    // Nothing waits between the rename and the check, so the title has to change before rename()
    // returns.
    window->recordingEdits().rename(recording, QStringLiteral("Ward A, second visit"));
    EXPECT_EQ(pane.title()->text(), QStringLiteral("Ward A, second visit"));
}

// Follows one pane from the first report to the cancelled state. The first part feeds it overrides
// by hand; the last part starts a run on the test engine to prove that the button reaches it.
TEST_F(ProcessingPaneTest, ALiveRunShowsItsProgressInPlaceAndCanBeCancelled)
{
    const Recording recording = importTone();
    // Stored before the window exists, so that its load marks the recording as cut off and the
    // live entry has a mark to override.
    database().updateRecordingStatus(recording.id, RecordingStatus::transcribing);
    auto window = newWindow();
    // The mark of a cut-off run gives way to a live entry.
    ASSERT_TRUE(window->orphanedIDs().contains(recording.id));
    window->setActiveProgress(recording.id, TranscriptionPhaseDisplay::starting());
    RecordingProcessingDetailView pane(*window, recording.id);
    pane.resize(800, 700);
    pane.show();
    pane.activateWindow();
    // Keyboard focus is only reported in an active window, so the focus check further down depends
    // on this.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&pane));
    EXPECT_EQ(pane.paneState(), RecordingProcessingDetailView::PaneState::progress);
    EXPECT_EQ(pane.emptyState(), nullptr);
    // The starting override has neither fraction nor checklist: the spinner stands in for the bar,
    // and the step label, detail and step card stay hidden.
    EXPECT_TRUE(pane.spinner()->isVisible());
    EXPECT_FALSE(pane.progressBar()->isVisible());
    EXPECT_EQ(pane.phaseLabel()->text(), QStringLiteral("Starting\u2026"));
    EXPECT_FALSE(pane.stepLabel()->isVisible());
    EXPECT_FALSE(pane.detailLabel()->isVisible());
    EXPECT_FALSE(pane.stepCard()->isVisible());
    EXPECT_EQ(pane.findChild<BrevaneText *>(QStringLiteral("recordingName"))->text(), QStringLiteral("Ward A"));
    EXPECT_EQ(pane.cancelButton()->text(), QStringLiteral("Cancel Transcription"));

    // The bar counts in thousandths and the label in rounded percent. For 0.125 the bar is at 125
    // while 12.5 percent is rounded up to 13%.
    for (const auto &[fraction, percent] :
         { std::pair { 0.0, "0%" }, std::pair { 0.125, "13%" }, std::pair { 0.5, "50%" }, std::pair { 1.0, "100%" } }) {
        window->setActiveProgress(recording.id,
                                  TranscriptionPhaseDisplay::phaseOverride(TranscriptionPhase::transcribing(fraction)));
        EXPECT_TRUE(pane.progressBar()->isVisible());
        EXPECT_FALSE(pane.spinner()->isVisible());
        EXPECT_EQ(pane.progressBar()->value(), int(fraction * 1000));
        EXPECT_EQ(pane.percentLabel()->text(), QString::fromLatin1(percent));
    }
    EXPECT_EQ(pane.stepLabel()->text(), QStringLiteral("Step 3 of 5"));
    EXPECT_TRUE(pane.detailLabel()->isVisible());
    EXPECT_TRUE(pane.stepCard()->isVisible());
    using Rows = QList<std::pair<QString, QString>>;
    // Rows come in checklist order, each with its state. At step 3 the two before it are done and
    // the two after it are upcoming.
    EXPECT_EQ(pane.stepRows(),
              (Rows { { QStringLiteral("Decode media"), QStringLiteral("done") },
                      { QStringLiteral("Prepare local models"), QStringLiteral("done") },
                      { QStringLiteral("Transcribe speech"), QStringLiteral("current") },
                      { QStringLiteral("Separate speakers"), QStringLiteral("upcoming") },
                      { QStringLiteral("Build transcript"), QStringLiteral("upcoming") } }));
    // Merging is step 5, so the last row becomes current. The count must stay at five: a new
    // report replaces the rows and doesn't add to them.
    window->setActiveProgress(recording.id, TranscriptionPhaseDisplay::phaseOverride(TranscriptionPhase::merging()));
    EXPECT_EQ(pane.stepRows().last(), std::pair(QStringLiteral("Build transcript"), QStringLiteral("current")));
    EXPECT_EQ(pane.stepRows().size(), 5);

    // Reports replace the progress in place: the keyboard stays on Cancel.
    pane.cancelButton()->setFocus();
    window->setActiveProgress(recording.id, TranscriptionPhaseDisplay::phaseOverride(TranscriptionPhase::diarizing()));
    EXPECT_TRUE(pane.cancelButton()->hasFocus());

    // Cancel reaches the run of this recording.
    window->setActiveProgress(recording.id, std::nullopt);
    // Holds the engine inside the run, so that the click surely arrives before the run could
    // finish by itself. The hand-made progress is cleared first, leaving only what the run
    // reports.
    engine->waitsForRelease = true;
    // Read back from the window, because the local copy was taken before the status was changed.
    window->transcriptions().runTranscription(*window->recording(recording.id), false, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->isWaiting(); }, 10000));
    QTest::mouseClick(pane.cancelButton(), Qt::LeftButton);
    // The stored status is checked only after the run has ended, as cancelling takes effect while
    // the run winds down.
    waitForRuns(*window);
    EXPECT_EQ(database().fetchRecording(recording.id)->status, RecordingStatus::cancelled);
    EXPECT_EQ(pane.paneState(), RecordingProcessingDetailView::PaneState::cancelled);
}

// A pill appears when there is something to tell: an interrupted mark or a live run. A transcribed
// recording at rest has none.
TEST_F(ProcessingPaneTest, TheSidebarRowShowsAPillUnlessTranscribedAndIdle)
{
    const Recording done = addCodedRecording(QStringLiteral("Ward A"));
    const Recording cutOff = importTone(QStringLiteral("Ward B"));
    database().updateRecordingStatus(cutOff.id, RecordingStatus::transcribing);
    auto window = newWindow();
    ProjectSidebarModel sidebar(*window);
    // The row is looked up anew on each call, so the helpers stay right if the model changes its
    // rows between checks.
    const auto row
        = [&](const Recording &recording) { return sidebar.indexOf(ProjectSidebarItem::recording(recording.id)); };
    const auto showsPill
        = [&](const Recording &recording) { return sidebar.recordingRow(row(recording))->showsPill(); };
    // Builds the label from the stored status together with the row's override, so the test sees
    // the override win.
    const auto pill = [&](const Recording &recording) {
        const RecordingSidebarRow shown = *sidebar.recordingRow(row(recording));
        return RecordingStatusPill::labelFor(shown.recording.status, shown.override);
    };
    EXPECT_FALSE(showsPill(done));
    EXPECT_TRUE(showsPill(cutOff));
    EXPECT_EQ(pill(cutOff), QStringLiteral("Interrupted"));

    // A re-transcription under way shows its pill again; a live run wins over the interrupted mark.
    const RecordingStatusOverride transcribing
        = TranscriptionPhaseDisplay::phaseOverride(TranscriptionPhase::transcribing(0.3));
    window->setActiveProgress(done.id, transcribing);
    window->setActiveProgress(cutOff.id, transcribing);
    EXPECT_TRUE(showsPill(done));
    EXPECT_EQ(pill(done), QStringLiteral("Transcribing\u2026"));
    EXPECT_EQ(pill(cutOff), QStringLiteral("Transcribing\u2026"));
    // The pane's own choice of state must agree with the pill: with a live override it shows
    // progress, not the interrupted message.
    EXPECT_EQ(RecordingProcessingDetailView::stateFor(RecordingStatus::transcribing, window->statusOverride(cutOff)),
              RecordingProcessingDetailView::PaneState::progress);
}

// The speaker choice lives in the window's transcription state and not in the sheet. That is why
// it outlasts a sheet closed by Escape, while Cancel and Start end it.
TEST_F(ProcessingPaneTest, TheFirstTranscriptionSheetKeepsItsChoiceUntilItsOwnButtonsClearIt)
{
    const Recording recording = importTone();
    // The view takes over the window, so the state is reached through view.state() and the
    // reference below is valid only as long as the view.
    ProjectView view(*app, newWindow());
    view.resize(1180, 760);
    view.show();
    ProjectViewState &window = view.state();

    window.requestFirstTranscription(recording);
    FirstTranscriptionSheet *sheet = view.firstTranscriptionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_THAT(sheet->findChildren<QLabel *>().first()->text().toStdString(),
                testing::StrEq("Transcribe This Recording?"));
    // No model yet: the sheet says what the first run downloads, and from where.
    ASSERT_NE(sheet->downloadNoteLabel(), nullptr);
    EXPECT_THAT(sheet->downloadNoteLabel()->text().toStdString(),
                testing::HasSubstr("about 1.6 GB, downloaded once) from models.example"));
    QStringList labels;
    for (int index = 0; index < sheet->speakerPicker()->count(); ++index)
        labels.append(sheet->speakerPicker()->itemText(index));
    // The order matters as well as the wording, because the checks below choose by index: entry 0
    // means no hint, and entries 1 to 5 give the hint of the same number.
    EXPECT_EQ(labels,
              (QStringList { QStringLiteral("Not sure \u2014 detect automatically"), QStringLiteral("1 person"),
                             QStringLiteral("2 people"), QStringLiteral("3 people"), QStringLiteral("4 people"),
                             QStringLiteral("5 or more") }));
    sheet->speakerPicker()->setCurrentIndex(5);
    EXPECT_EQ(window.transcriptions().firstTranscribeSpeakerHint(), 5);

    // Closed by Escape: the choice stays for the next opening.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(window.transcriptions().pendingFirstTranscribe());
    EXPECT_EQ(window.transcriptions().firstTranscribeSpeakerHint(), 5);
    window.requestFirstTranscription(recording);
    // Waits for a sheet other than the old one, as the closed sheet may still be around for a
    // moment. The old pointer is only compared here, never followed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.firstTranscriptionSheet() && view.firstTranscriptionSheet() != sheet; }));
    sheet = view.firstTranscriptionSheet();
    EXPECT_EQ(sheet->speakerPicker()->currentText(), QStringLiteral("5 or more"));

    // Its Cancel button clears it.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(window.transcriptions().pendingFirstTranscribe());
    EXPECT_FALSE(window.transcriptions().firstTranscribeSpeakerHint());

    // With the model in place the note goes; Start runs with the choice.
    QDir().mkpath(
        QDir(folder.filePath(QStringLiteral("models"))).filePath(WhisperRecognizerProvider().localModelFolder()));
    // Requested again because the sheet that was just cancelled was built before the model folder
    // existed.
    window.requestFirstTranscription(recording);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.firstTranscriptionSheet() && view.firstTranscriptionSheet() != sheet; }));
    sheet = view.firstTranscriptionSheet();
    EXPECT_EQ(sheet->downloadNoteLabel(), nullptr);
    // Back at the first entry, which confirms that Cancel cleared the hint for the next sheet too.
    EXPECT_EQ(sheet->speakerPicker()->currentIndex(), 0);
    // Entry 2 is "2 people", so the engine must receive the hint 2 once the run is through.
    sheet->speakerPicker()->setCurrentIndex(2);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    EXPECT_TRUE(window.transcriptions().isTranscribing(recording.id));
    waitForRuns(window);
    EXPECT_EQ(engine->lastHint(), 2);
}

// Starting over has to be a deliberate click, so Return must neither start the run nor drop the
// request.
TEST_F(ProcessingPaneTest, TheRetranscriptionSheetHasNoDefaultButton)
{
    const Recording recording = addCodedRecording(QStringLiteral("Ward A"));
    ProjectView view(*app, newWindow());
    view.show();
    view.state().requestRetranscription(recording);
    RetranscriptionSheet *sheet = view.retranscriptionSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList labels;
    for (int index = 0; index < sheet->speakerPicker()->count(); ++index)
        labels.append(sheet->speakerPicker()->itemText(index));
    // These entries start at 2, so unlike in the first sheet an index is not the speaker count:
    // index 1 stands for exactly 2.
    EXPECT_EQ(
        labels,
        (QStringList { QStringLiteral("Detect automatically"), QStringLiteral("Exactly 2"), QStringLiteral("Exactly 3"),
                       QStringLiteral("Exactly 4"), QStringLiteral("Exactly 5"), QStringLiteral("Exactly 6") }));
    // Focus sits on the picker and not on a button, so only a default button could turn Return
    // into a start.
    sheet->speakerPicker()->setFocus();
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(view.state().transcriptions().isTranscribing(recording.id));
    EXPECT_TRUE(view.state().transcriptions().pendingRetranscribe());
    QTest::mouseClick(sheet->retranscribeButton(), Qt::LeftButton);
    EXPECT_TRUE(view.state().transcriptions().isTranscribing(recording.id));
    // Lets the run end before the view and its window are destroyed.
    waitForRuns(view.state());
}

} // namespace
