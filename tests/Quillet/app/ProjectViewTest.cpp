/*
 * Drives the project window from its state object up to real widgets, with a project on disk
 * behind it. Most tests put rows in the store, start a read on the job runner, wait until the
 * session has settled, and then compare what the window shows with what the store holds. The order
 * matters: a result is posted back to the window's thread, so a check made before the wait sees
 * the old values. Later tests send mouse clicks and key presses to the view, its sheets, its menus
 * and its sidebar, and follow the keyboard focus. The application state, the session and the store
 * are shared within one test, and GoogleTest builds the fixture anew for the next.
 */
#include "../ProjectFixture.h"

#include <app/JobRunner.h>
#include <reports/ExportWriter.h>
#include <shell/MainWindow.h>
#include <shell/ProjectCommands.h>
#include <shell/ProjectSidebarModel.h>
#include <shell/ProjectSidebarView.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>
#include <shell/StudyFrameEditorSheet.h>
#include <shell/TextPromptSheet.h>
#include <shell/WelcomeGuideView.h>

#include <BrevaneModel/Project.h>

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SqliteConnection.h>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <design/BrevaneBanner.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/BrevaneText.h>
#include <home/ProjectDashboardView.h>
#include <recordings/RecordingEditFlow.h>
#include <recordings/RecordingImportFlow.h>
#include <shell/DestinationTable.h>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

// Joins GoogleTest's fixture with the project fixture, so each test body can reach the open
// project's state, session and store by name. The helpers below keep two routes apart: writing
// straight to the store, and reading through a window.
class ProjectWindowTest : public testing::Test, public QuilletTest::ProjectFixture
{
protected:
    // The name given here is also the first title a window shows, before its own read has come
    // back. Several tests save another title in the store and tell the two moments apart by it.
    ProjectWindowTest()
        : ProjectFixture(QStringLiteral("Nurses"))
    { }

    // Tests use the store for two ends: to change the project without the window's doing, and to
    // check what a window's action really stored.
    const BrevaneDatabase &database() const { return store(); }

    // Stored behind the session, as an import of yesterday left it.
    Recording addRecording(const QString &name, RecordingStatus status = RecordingStatus::transcribed)
    {
        Recording recording = newRecording(name);
        // Only the path is recorded, with the id in upper case and without braces; no audio file
        // is made. A test that needs the media folder on disk creates it itself.
        recording.originalRelpath
            = QStringLiteral("media/%1/original.m4a").arg(recording.id.toString(QUuid::WithoutBraces).toUpper());
        recording.durationSeconds = 61.5;
        recording.status = status;
        // Dated a day back, so that an edit stamping the present time gives a different updatedAt.
        // With the present time here, a quick rename could hardly be told from no rename.
        recording.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
        recording.updatedAt = recording.createdAt;
        // Goes to the store and not through a window state, so a window that is already open shows
        // the row only after another read.
        database().insertRecording(recording);
        return recording;
    }

    // Needs an open project, since the current session is dereferenced. The caller owns the result
    // and may hand it on to a ProjectView; nothing has been read yet when it returns.
    std::unique_ptr<ProjectViewState> newWindowState()
    {
        return std::make_unique<ProjectViewState>(*state, *state->currentSession());
    }

    // The window reads the project on the job runner; this waits until what it read is shown.
    void load(ProjectViewState &window)
    {
        window.loadProject();
        // A wait that fails is recorded and the test goes on: a fatal check would leave only this
        // helper, not the test that called it.
        EXPECT_TRUE(QuilletTest::settle(session()));
    }
};

// A recording stored as transcribing while no run reports progress for it was cut off, and the
// window marks it so. Ward A is stored as transcribed and gets no mark; Ward B is stored as
// transcribing and does.
TEST_F(ProjectWindowTest, LoadingReadsTitleRecordingsAndMarksUnfinishedRuns)
{
    const Recording done = addRecording(QStringLiteral("Ward A"));
    const Recording cutOff = addRecording(QStringLiteral("Ward B"), RecordingStatus::transcribing);
    // Saved after the project was opened as "Nurses", so the title known at the start and the
    // stored one differ until the load is done.
    database().saveProject(Project { QStringLiteral("Night nurses"), {}, {} });
    auto window = newWindowState();
    // Named at once as the researcher last saw it, then as stored.
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Nurses"));
    load(*window);
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Night nurses"));
    ASSERT_EQ(window->recordings().size(), 2);
    // Nobody has chosen a place yet, so the first load picks Research Home. The end of the test
    // shows the other half of the rule: a choice made before a load stays.
    EXPECT_EQ(window->selection(), ProjectSidebarItem::researchHome());
    EXPECT_EQ(window->statusOverride(cutOff), RecordingStatusOverride::interrupted());
    EXPECT_FALSE(window->statusOverride(done));
    // Live progress wins over the interrupted mark.
    window->setActiveProgress(cutOff.id, RecordingStatusOverride::progress(QStringLiteral("Decoding")));
    EXPECT_EQ(window->statusOverride(cutOff)->text(), QStringLiteral("Decoding"));

    // A selection already made is kept by a later load.
    window->setSelection(ProjectSidebarItem::codebook());
    load(*window);
    EXPECT_EQ(window->selection(), ProjectSidebarItem::codebook());
}

// The window reads the project on the job runner: a worker holding the store (a run committing a long transcript)
// never holds the window up while it loads.
TEST_F(ProjectWindowTest, LoadingReadsOffTheWindowsThreadAndChoosesTheScreenOnceTheRowsAreIn)
{
    addRecording(QStringLiteral("Ward A"));
    database().saveProject(Project { QStringLiteral("Night nurses"), {}, {} });
    auto window = newWindowState();
    // Two signals in opposite directions: the first tells the test that the worker is inside its
    // write, the second tells the worker to let go of the store.
    std::binary_semaphore held(0);
    std::binary_semaphore release(0);
    std::thread holder([&] {
        database().dbQueue()->write([&](SqliteConnection &) {
            held.release();
            // Bounded, so that a load reading on the window's thread fails the checks below instead of hanging.
            release.try_acquire_for(std::chrono::seconds(5));
        });
    });
    // Without this wait the window's read could reach the store before the worker does, and the
    // checks on the unread state would pass or fail by chance.
    held.acquire();
    window->loadProject();
    EXPECT_TRUE(window->recordings().isEmpty());
    // Tells "not read yet" from "read, and there are none"; the list is empty in both cases, and
    // the router relies on the difference to hold back the guide.
    EXPECT_FALSE(window->recordingsKnown());
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Nurses"));
    EXPECT_FALSE(window->selection());
    release.release();
    // The thread uses the semaphores by reference, so it has to end before they do. The checks
    // above are non-fatal for the same reason: leaving early would destroy a joinable std::thread,
    // which terminates the program.
    holder.join();
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(window->recordings().size(), 1);
    EXPECT_TRUE(window->recordingsKnown());
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Night nurses"));
    EXPECT_EQ(window->selection(), ProjectSidebarItem::researchHome());
}

// The window shows its own writes at once; a read it started before one of them must not bring the old rows back.
TEST_F(ProjectWindowTest, AWriteOfTheWindowsOwnIsNotUndoneByAReadAlreadyOnItsWay)
{
    const Recording recording = addRecording(QStringLiteral("Ward A"));
    auto window = newWindowState();
    load(*window);
    // This second read sees the store as it is before the three writes below, so its result is out
    // of date by the time it is delivered.
    window->loadProject();
    // The reads are done; their results wait to be delivered.
    ASSERT_TRUE(state->jobs().waitForIdle(30000));
    window->recordingEdits().rename(recording, QStringLiteral("Ward A, night"));
    ASSERT_TRUE(window->saveStudyFrame(StudyFrame { QStringLiteral("Why trust?"), QString(), QString() }));
    window->renameProject(QStringLiteral("Night Nurses"));
    // Checked before any event is handled, so the new name comes from the rename itself and not
    // from a read.
    EXPECT_EQ(window->recording(recording.id)->displayName, QStringLiteral("Ward A, night"));
    // Settling delivers the old result as well. The three values are then checked again, because a
    // window that took that result as it came would be back at "Ward A", an empty study frame and
    // "Nurses".
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(window->recording(recording.id)->displayName, QStringLiteral("Ward A, night"));
    EXPECT_EQ(window->studyFrame().researchQuestion, QStringLiteral("Why trust?"));
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Night Nurses"));
}

// A command is a one-time request placed in the application state. An open window clears it and
// then acts on it, so the same command can be given twice in a row and counts twice.
TEST_F(ProjectWindowTest, PendingCommandsAreClearedThenActedOn)
{
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::findings())); // before the window exists
    auto window = newWindowState();
    load(*window);
    // The window does not act on a command that was waiting before it existed: it opens on
    // Research Home, not on the findings.
    EXPECT_EQ(window->selection(), ProjectSidebarItem::researchHome());
    // That early command was not taken by the window, so it is removed here and the commands below
    // start from an empty slot.
    state->setPendingCommand(std::nullopt);

    QSignalSpy imports(&window->imports(), &RecordingImportFlow::fileRequested);
    state->setPendingCommand(ProjectCommand::importRecording());
    state->setPendingCommand(ProjectCommand::importRecording());
    // Two equal requests give two file requests. The second gets through because the first was
    // cleared when it was taken.
    EXPECT_EQ(imports.count(), 2);
    EXPECT_FALSE(state->pendingCommand());

    QSignalSpy selections(window.get(), &ProjectViewState::selectionChanged);
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::codebook()));
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::codebook()));
    EXPECT_EQ(window->selection(), ProjectSidebarItem::codebook());
    // Both commands were taken, but the second names the place already selected. The selection
    // does not change, so the signal is sent once.
    EXPECT_EQ(selections.count(), 1);
}

// Counts how often the statistics are read. Choosing Research Home while it is selected leaves the
// count as it was; going to the findings and back adds exactly one.
TEST_F(ProjectWindowTest, ResearchHomeStatisticsRecomputeOnlyWhenComingFromElsewhere)
{
    auto window = newWindowState();
    load(*window);
    // The load reads statistics too, so the checks compare with the count after it and not with
    // zero.
    const int afterLoad = window->dashboardStatsLoadCount();
    window->setSelection(ProjectSidebarItem::researchHome());
    EXPECT_EQ(window->dashboardStatsLoadCount(), afterLoad);
    window->setSelection(ProjectSidebarItem::findings());
    window->setSelection(ProjectSidebarItem::researchHome());
    EXPECT_EQ(window->dashboardStatsLoadCount(), afterLoad + 1);
}

// A run or an import that ends just as the project closes: the window's reads of the recordings and the title have
// their results on the way already. They go with the session, and nothing more is read from the closed project.
TEST_F(ProjectWindowTest, ClosingDropsTheWindowsReadsAlreadyOnTheirWay)
{
    auto window = newWindowState();
    load(*window);
    ASSERT_TRUE(QuilletTest::settle(session()));
    const int statisticsReads = window->dashboardStatsLoadCount();

    // Written behind the window, as a run commits its transcript.
    addRecording(QStringLiteral("Ward A"));
    // Starts from the stored project and changes the title alone, because saving writes the whole
    // project back.
    Project renamed = *database().fetchProject();
    renamed.title = QStringLiteral("Night Nurses");
    database().saveProject(renamed);
    // Only the session's announcement: the window starts its reads, and their results are posted to it, not yet
    // delivered.
    QCoreApplication::sendPostedEvents(&session(), QEvent::MetaCall);
    // Makes sure the reads have started. If the session were settled here, the close below would
    // have nothing to drop and the test would prove nothing.
    ASSERT_FALSE(session().isSettled());
    // Waits for the jobs alone, without handling events: the results now sit in the event queue,
    // which is the moment the close has to deal with.
    ASSERT_TRUE(state->jobs().waitForIdle(30000));

    state->closeProject();
    // Gives the queued results their chance to arrive. The store holds one recording and another
    // title by now, yet the window must still show no recording and "Nurses".
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->recordings().isEmpty());
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Nurses"));
    EXPECT_EQ(window->dashboardStatsLoadCount(), statisticsReads);
    EXPECT_EQ(state->jobs().activeCount(), 0);
}

// Renaming goes in two steps: the window asks, by a signal that carries the recording, and the
// flow's rename then stores the typed name. The name is trimmed first; a blank one, or one equal
// to the present name, writes nothing.
TEST_F(ProjectWindowTest, RecordingRenameTrimsAndIgnoresBlankOrUnchangedNames)
{
    const Recording recording = addRecording(QStringLiteral("Ward A"));
    auto window = newWindowState();
    load(*window);

    // The rows build on each other, since each starts from what the one before it stored. The last
    // types "night shift" over "Night shift", which the third row left behind, so their order must
    // be kept.
    const struct
    {
        const char *typed;
        const char *stored;
        bool updated;
    } cases[] = {
        { "   ", "Ward A", false },
        { "Ward A", "Ward A", false },
        { "  Night shift\n", "Night shift", true },
        { "night shift", "night shift", true }, // a change of letter case is a change
    };
    QSignalSpy requests(&window->recordingEdits(), &RecordingEditFlow::renameRequested);
    for (const auto &row : cases) {
        const Recording before = *database().fetchRecording(recording.id);
        window->beginRecordingRename(*window->recording(recording.id));
        ASSERT_EQ(requests.count(), 1);
        // Taking the entry out empties the spy, so the count is one again on the next round.
        const Recording asked = requests.takeFirst().at(0).value<Recording>();
        EXPECT_EQ(asked.displayName, before.displayName);
        window->recordingEdits().rename(asked, QString::fromUtf8(row.typed));
        const Recording after = *database().fetchRecording(recording.id);
        EXPECT_EQ(after.displayName, QString::fromUtf8(row.stored));
        // The name alone cannot tell a skipped write from one that stored the same text again; the
        // time stamp can.
        EXPECT_EQ(after.updatedAt != before.updatedAt, row.updated) << row.typed;
        EXPECT_EQ(window->recording(recording.id)->displayName, QString::fromUtf8(row.stored));
    }

    // Saved after the recording was deleted elsewhere: nothing is stored, and no message.
    const Recording shown = *window->recording(recording.id);
    // Deleted in the store while the window still lists it, so the rename below works from a copy
    // whose row is gone.
    database().deleteRecordingCascade(recording.id);
    window->recordingEdits().rename(shown, QStringLiteral("Gone"));
    EXPECT_FALSE(database().fetchRecording(recording.id));
    EXPECT_FALSE(window->loadError());
}

// Deleting also goes in two steps, a request and then the flow's own delete. The delete takes the
// row, the media folder, the interrupted mark and the selection together.
TEST_F(ProjectWindowTest, DeletingTheSelectedRecordingRemovesItsMediaAndFallsBackToResearchHome)
{
    const Recording kept = addRecording(QStringLiteral("Ward A"));
    const Recording removed = addRecording(QStringLiteral("Ward B"), RecordingStatus::transcribing);
    const QString media = state->currentBundle()->mediaDirectory(removed.id);
    QDir().mkpath(media);
    // Opening for writing creates an empty file, and the temporary closes it at once. The folder
    // is then not empty, so removing it has to take its contents too.
    QFile(media + QStringLiteral("/original.m4a")).open(QIODevice::WriteOnly);

    auto window = newWindowState();
    load(*window);
    window->setSelection(ProjectSidebarItem::recording(removed.id));
    QSignalSpy requests(&window->recordingEdits(), &RecordingEditFlow::deletionRequested);
    window->requestRecordingDeletion(*window->recording(removed.id));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.first().at(0).value<Recording>().id, removed.id);
    EXPECT_EQ(window->recordings().size(), 2); // asked, not yet done
    window->recordingEdits().deleteRecording(removed);
    // The selection is left empty, not set to the Research Home item.
    EXPECT_FALSE(window->selection());
    // Ward B was stored as transcribing with no run behind it, so the load had marked it as
    // interrupted; the mark must not outlive the recording.
    EXPECT_FALSE(window->orphanedIDs().contains(removed.id));
    EXPECT_FALSE(QDir(media).exists());
    ASSERT_EQ(window->recordings().size(), 1);
    EXPECT_EQ(window->recordings().first().id, kept.id);

    // A recording the store no longer has: the delete fails, nothing else changes.
    window->setSelection(ProjectSidebarItem::recording(kept.id));
    // The same recording a second time. Its row is gone, so the delete reports an error, and the
    // selection and the remaining row stay as they were.
    window->recordingEdits().deleteRecording(removed);
    ASSERT_TRUE(window->loadError());
    EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Delete Recording"));
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(kept.id));
    EXPECT_EQ(window->recordings().size(), 1);
}

// The media folder is replaced by a symbolic link to a folder elsewhere. The delete must take away
// the link itself and not follow it, or it would empty a folder that is not the recording's.
TEST_F(ProjectWindowTest, DeletingARecordingWhoseMediaFolderIsALinkLeavesTheLinkedFilesAlone)
{
    const Recording removed = addRecording(QStringLiteral("Ward B"));
    const QString outside = packagePath(QStringLiteral("Elsewhere"));
    QDir().mkpath(outside);
    QFile kept(outside + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString media = state->currentBundle()->mediaDirectory(removed.id);
    // The link takes the very path at which the delete looks for the recording's media. Creating
    // it fails if something is already there, hence the fatal check.
    ASSERT_TRUE(QFile::link(outside, media));

    auto window = newWindowState();
    load(*window);
    window->recordingEdits().deleteRecording(removed);
    // Asks about the link itself. A plain test for existence would follow it and speak of the
    // folder behind it.
    EXPECT_FALSE(QFileInfo(media).isSymLink());
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(window->recordings().isEmpty());
}

// Both edits write to one stored project, so each must leave the rest alone. The notes and a
// foreign setting are planted first and looked for at the end.
TEST_F(ProjectWindowTest, ProjectRenameAndStudyFrameAreStoredTrimmed)
{
    database().saveProject(Project {
        QStringLiteral("Nurses"), QStringLiteral("notes"), { { QStringLiteral("other"), QStringLiteral("kept") } } });
    auto window = newWindowState();
    load(*window);

    QSignalSpy requests(window.get(), &ProjectViewState::projectRenameRequested);
    window->beginProjectRename();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.first().at(0).toString(), QStringLiteral("Nurses"));
    // Blank after trimming, so the stored title stays.
    window->renameProject(QStringLiteral("   "));
    EXPECT_EQ(database().fetchProject()->title, QStringLiteral("Nurses"));
    window->renameProject(QStringLiteral(" Night Nurses "));
    EXPECT_EQ(window->projectTitle(), QStringLiteral("Night Nurses"));
    EXPECT_EQ(database().fetchProject()->title, QStringLiteral("Night Nurses"));
    EXPECT_EQ(database().fetchProject()->notes, QStringLiteral("notes"));

    EXPECT_TRUE(window->saveStudyFrame(
        StudyFrame { QStringLiteral("  Why trust?  "), QStringLiteral("Two wards"), QString() }));
    EXPECT_EQ(window->studyFrame().researchQuestion, QStringLiteral("Why trust?"));
    // A frame with nothing but blanks clears the stored one: the key of the research question is
    // removed, not kept with an empty value, while the foreign key beside it stays.
    EXPECT_TRUE(window->saveStudyFrame(StudyFrame { QStringLiteral(" "), QString(), QString() }));
    const Project stored = *database().fetchProject();
    EXPECT_TRUE(stored.studyFrame().isEmpty());
    EXPECT_FALSE(stored.settings.contains(StudyFrame::researchQuestionKey));
    EXPECT_EQ(stored.settings.value(QStringLiteral("other")), QStringLiteral("kept"));
}

// Opening a finding does two things: it leaves the finding's id as a hand-off, then changes the
// selection. The screen that the selection brings up takes the id, and taking it clears it.
TEST_F(ProjectWindowTest, NavigationHandOffsAreWrittenBeforeTheSelectionAndUsedOnce)
{
    const Recording recording = addRecording(QStringLiteral("Ward A"));
    const QUuid finding = QUuid::createUuid();
    {
        // With no view attached, nothing takes the hand-off, so the listener can look at it at the
        // moment the selection changes. Had the selection come first, it would find nothing and
        // handOffSeen would stay null.
        auto bare = newWindowState();
        QUuid handOffSeen;
        QObject::connect(bare.get(), &ProjectViewState::selectionChanged, bare.get(), [&] {
            if (bare->pendingFindingId())
                handOffSeen = *bare->pendingFindingId();
        });
        bare->openFinding(finding);
        EXPECT_EQ(handOffSeen, finding);
    }
    // The view takes over the state, and the test then works through the reference it gives back,
    // which is good only while the view lives.
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    ProjectViewState &window = view.state();
    window.openFinding(finding);
    EXPECT_EQ(window.selection(), ProjectSidebarItem::findings());
    EXPECT_FALSE(window.pendingFindingId()); // the findings screen took it

    // No segment is given, so the recording opens without a place to scroll to and no scroll
    // hand-off remains.
    window.openMaterial(recording.id, std::nullopt);
    EXPECT_EQ(window.selection(), ProjectSidebarItem::recording(recording.id));
    EXPECT_FALSE(window.pendingScrollSegmentId());
}

// Walks the router through its choice of screen: waiting until the rows are read, the guide if
// there are none, the dashboard once there are some, and for a recording either the editor, the
// processing pane or a not-found page.
TEST_F(ProjectWindowTest, RouterShowsGuideWithoutRecordingsAndFreshScreensPerRecording)
{
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    ProjectViewState &window = view.state();
    using Screen = DestinationTable::Screen;
    // Until the recordings are read an empty list says nothing: no guide yet.
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::waiting);
    load(window);
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::guide);
    EXPECT_NE(qobject_cast<WelcomeGuideView *>(view.router()->currentScreen()), nullptr);

    const Recording first = addRecording(QStringLiteral("Ward A"));
    const Recording failed = addRecording(QStringLiteral("Ward B"), RecordingStatus::failed);
    QSignalSpy recordingsShown(&window, &ProjectViewState::recordingsChanged);
    window.loadProject();
    // Waits for the rows only, not for the whole session. This catches the short time in which the
    // dashboard is up but its first statistics are not, which the next checks look at.
    ASSERT_TRUE(recordingsShown.wait());
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::dashboard);
    auto *home = qobject_cast<ProjectDashboardView *>(view.router()->currentScreen());
    ASSERT_NE(home, nullptr);
    // The cards come with the first statistics, built once.
    EXPECT_EQ(home->button(QStringLiteral("defineStudyFrameButton")), nullptr);
    ASSERT_TRUE(QuilletTest::settle(session()));
    ASSERT_NE(home->button(QStringLiteral("defineStudyFrameButton")), nullptr);
    QTest::mouseClick(home->button(QStringLiteral("defineStudyFrameButton")), Qt::LeftButton);
    EXPECT_TRUE(window.isEditingStudyFrame());
    ASSERT_NE(view.studyFrameSheet(), nullptr);
    // Closing the sheet without saving has to reset the editing flag as well; the flag is what the
    // window goes by, not the sheet.
    view.studyFrameSheet()->reject();
    EXPECT_FALSE(window.isEditingStudyFrame());

    window.openRecording(first.id);
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::transcriptEditor);
    QWidget *editor = view.router()->currentScreen();
    // Live progress decides the screen even though the stored status is still transcribed: the
    // editor gives way to the processing pane.
    window.setActiveProgress(first.id, RecordingStatusOverride::progress(QStringLiteral("Decoding")));
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::processing);
    // Progress redraws the processing pane; it does not build it again.
    QWidget *processing = view.router()->currentScreen();
    window.setActiveProgress(first.id, RecordingStatusOverride::progress(QStringLiteral("Recognizing"), {}, 0.5));
    EXPECT_EQ(view.router()->currentScreen(), processing);
    window.setActiveProgress(first.id, std::nullopt);
    // Once the progress is cleared the router builds a fresh screen and does not bring back the
    // editor from before the run.
    EXPECT_NE(view.router()->currentScreen(), editor);

    window.openRecording(failed.id);
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::processing);
    // An id that no recording has leads to a page of its own, not to an empty editor.
    window.openRecording(QUuid::createUuid());
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::recordingNotFound);

    window.setSelection(ProjectSidebarItem::codebook());
    EXPECT_EQ(view.router()->currentScreenKind(), Screen::destination);
    EXPECT_EQ(view.router()->currentDestination(), ProjectSidebarItem::codebook());
}

// Checks the sidebar in both directions. A row made current changes the window's selection, and a
// selection made elsewhere moves the highlight. Headers and the placeholder are rows of the same
// model but cannot be selected.
TEST_F(ProjectWindowTest, SidebarListsEveryDestinationAndFollowsTheSelection)
{
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    ASSERT_TRUE(QuilletTest::settle(session()));
    ProjectSidebarView *sidebar = view.sidebar();
    ProjectSidebarModel *model = sidebar->model();
    EXPECT_EQ(sidebar->sectionTitles(),
              (QStringList { QStringLiteral("Workspace"), QStringLiteral("Recordings"), QStringLiteral("Analysis"),
                             QStringLiteral("Reports & Privacy") }));
    // Collects the texts of one kind of row in model order, so the comparisons below check the
    // order as well as the content.
    const auto rowsOf = [model](ProjectSidebarModel::RowKind kind) {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->rowKind(row) == kind)
                texts.append(model->index(row).data().toString());
        }
        return texts;
    };
    EXPECT_EQ(rowsOf(ProjectSidebarModel::RowKind::emptyRecordings),
              QStringList { QStringLiteral("No recordings yet") });
    // Recordings are counted apart from these, so the number stays the same however many the
    // project holds.
    EXPECT_EQ(rowsOf(ProjectSidebarModel::RowKind::destination).size(), 11);
    for (int row = 0; row < model->rowCount(); ++row) {
        // The selectable flag must agree with the kind for every row, in both senses: a header
        // that could be selected would lead to no screen.
        const bool isPlace = model->rowKind(row) == ProjectSidebarModel::RowKind::destination
            || model->rowKind(row) == ProjectSidebarModel::RowKind::recording;
        EXPECT_EQ(model->flags(model->index(row)).testFlag(Qt::ItemIsSelectable), isPlace) << row;
    }
    for (const ProjectSidebarItem &screen : ProjectSidebarItem::screens())
        EXPECT_TRUE(sidebar->indexFor(screen).isValid()) << int(screen.kind());

    const Recording first = addRecording(QStringLiteral("Ward A"));
    const Recording running = addRecording(QStringLiteral("Ward B"), RecordingStatus::imported);
    const Recording cutOff = addRecording(QStringLiteral("Ward C"), RecordingStatus::transcribing);
    load(view.state());
    // The placeholder row goes as soon as there is a recording, and the rows come in the order in
    // which the recordings were added.
    EXPECT_EQ(rowsOf(ProjectSidebarModel::RowKind::recording),
              (QStringList { QStringLiteral("Ward A"), QStringLiteral("Ward B"), QStringLiteral("Ward C") }));
    EXPECT_TRUE(rowsOf(ProjectSidebarModel::RowKind::emptyRecordings).isEmpty());

    // Clicking a row selects its destination; a menu command moves the highlight.
    sidebar->list()->setCurrentIndex(sidebar->indexFor(ProjectSidebarItem::codebook()));
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::codebook());
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::recording(first.id)));
    EXPECT_TRUE(
        sidebar->list()->selectionModel()->isSelected(sidebar->indexFor(ProjectSidebarItem::recording(first.id))));

    // Ward B has live progress, so its menu is disabled. Ward C is stored as transcribing but has
    // no progress, so its menu stays usable: the live run counts here, not the stored status.
    view.state().setActiveProgress(running.id, RecordingStatusOverride::progress(QStringLiteral("Decoding")));
    for (QAction *action : sidebar->contextMenuFor(running.id)->actions())
        EXPECT_FALSE(action->isEnabled());
    for (QAction *action : sidebar->contextMenuFor(cutOff.id)->actions())
        EXPECT_TRUE(action->isEnabled());
    QMenu *menu = sidebar->contextMenuFor(first.id);
    ASSERT_EQ(menu->actions().size(), 2);
    // The first of the two entries is the rename. It opens the sheet filled with the present name,
    // and saving there stores the new name and removes the sheet.
    menu->actions().at(0)->trigger();
    ASSERT_NE(view.recordingRenameSheet(), nullptr);
    EXPECT_EQ(view.recordingRenameSheet()->field()->text(), QStringLiteral("Ward A"));
    view.recordingRenameSheet()->field()->setText(QStringLiteral("Ward A, night"));
    QTest::mouseClick(view.recordingRenameSheet()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(database().fetchRecording(first.id)->displayName, QStringLiteral("Ward A, night"));
    EXPECT_EQ(view.recordingRenameSheet(), nullptr);
}

// Goes through the real buttons. The rename sheet starts with the present title and is gone after
// saving; the close button leaves the application without an open project.
TEST_F(ProjectWindowTest, ToolbarRenamesTheProjectAndClosesIt)
{
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    ASSERT_TRUE(QuilletTest::settle(session()));
    QTest::mouseClick(view.sidebar()->renameProjectButton(), Qt::LeftButton);
    ASSERT_NE(view.projectRenameSheet(), nullptr);
    EXPECT_EQ(view.projectRenameSheet()->field()->text(), QStringLiteral("Nurses"));
    view.projectRenameSheet()->field()->setText(QStringLiteral("Ward Study"));
    QTest::mouseClick(view.projectRenameSheet()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(view.state().projectTitle(), QStringLiteral("Ward Study"));
    EXPECT_EQ(view.projectRenameSheet(), nullptr);

    QTest::mouseClick(view.sidebar()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(state->currentBundle());
}

// Asks three times, and only the third answer deletes. Cancel by click and Return on the default
// button must both leave the row in the store and remove the box.
TEST_F(ProjectWindowTest, DeleteConfirmationDeletesOnlyOnDelete)
{
    const Recording recording = addRecording(QStringLiteral("Ward A"));
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    ASSERT_TRUE(QuilletTest::settle(session()));
    view.state().requestRecordingDeletion(*view.state().recording(recording.id));
    ASSERT_NE(view.deleteConfirmation(), nullptr);
    EXPECT_THAT(view.deleteConfirmation()->informativeText().toStdString(),
                testing::StartsWith("This permanently deletes Ward A, its transcript"));
    // Finds the button by its text and fails the test if there is none. FAIL returns without a
    // value, so it can only stand in a function that returns nothing, as this lambda does.
    const auto click = [&view](const QString &title) {
        for (QAbstractButton *button : view.deleteConfirmation()->buttons()) {
            if (button->text() == title) {
                button->click();
                // Leaves right after the click, because the click closes the box whose buttons are
                // being walked.
                return;
            }
        }
        FAIL() << title.toStdString();
    };
    click(QStringLiteral("Cancel"));
    EXPECT_TRUE(database().fetchRecording(recording.id));
    EXPECT_EQ(view.deleteConfirmation(), nullptr);

    // Return takes the default button, which is Cancel: nothing is deleted by a stray key.
    view.state().requestRecordingDeletion(*view.state().recording(recording.id));
    ASSERT_NE(view.deleteConfirmation(), nullptr);
    EXPECT_EQ(view.deleteConfirmation()->defaultButton()->text(), QStringLiteral("Cancel"));
    QTest::keyClick(view.deleteConfirmation(), Qt::Key_Return);
    EXPECT_TRUE(database().fetchRecording(recording.id));
    EXPECT_EQ(view.deleteConfirmation(), nullptr);
    // The title fits: the box is at least as wide as its title in the title bar.
    view.state().requestRecordingDeletion(*view.state().recording(recording.id));
    // Brings the box to its proper size before the width is measured.
    view.deleteConfirmation()->adjustSize();
    EXPECT_GT(
        view.deleteConfirmation()->width(),
        QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Delete This Recording? \u2014 Quillet")));

    view.state().requestRecordingDeletion(*view.state().recording(recording.id));
    click(QStringLiteral("Delete"));
    EXPECT_FALSE(database().fetchRecording(recording.id));
    EXPECT_TRUE(view.state().recordings().isEmpty());
}

// Needs no project: the sheet gets a frame to start from and a function that saves it. The
// function's answer decides whether the sheet closes, so a failed save does not lose what was
// typed.
TEST(StudyFrameEditorSheetTest, SaveClosesOnlyOnSuccessAndCancelDiscards)
{
    // Read by reference at each save, so the test can turn failure into success while the same
    // sheet stays open.
    bool succeed = false;
    QList<StudyFrame> saved;
    StudyFrameEditorSheet sheet(StudyFrame { QStringLiteral("Why?"), QString(), QString() },
                                [&](const StudyFrame &frame) {
                                    saved.append(frame);
                                    return succeed;
                                });
    sheet.show();
    EXPECT_EQ(sheet.researchQuestionEditor()->toPlainText(), QStringLiteral("Why?"));
    EXPECT_TRUE(sheet.scopeEditor()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet.scopeEditor()->placeholderText().isEmpty());

    sheet.scopeEditor()->setPlainText(QStringLiteral(" Two wards "));
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().scope, QStringLiteral(" Two wards ")); // as typed; the window trims
    // The first save answered false: the sheet stays, and the text is still there, blanks
    // included.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.scopeEditor()->toPlainText(), QStringLiteral(" Two wards "));

    // Return on the focused button saves, as a click does.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet.saveButton(), Qt::Key_Return);
    // The second save was called as well, but succeed is still false, so the sheet remains open
    // for the third.
    EXPECT_EQ(saved.size(), 2);

    succeed = true;
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    StudyFrameEditorSheet cancelled(StudyFrame {}, [&](const StudyFrame &frame) {
        saved.append(frame);
        return true;
    });
    cancelled.show();
    cancelled.workingLensEditor()->setPlainText(QStringLiteral("Power"));
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    // Three saves came from the first sheet and none from this one: cancelling does not call the
    // function at all.
    EXPECT_EQ(saved.size(), 3);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

// Covers the whole way round: the flag opens the sheet, saving goes through the window to the
// store, and a sheet opened later shows what was stored, without the blanks that were typed.
TEST_F(ProjectWindowTest, StudyFrameSheetOpensWithTheSavedFrameAndStoresItTrimmed)
{
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    view.state().setEditingStudyFrame(true);
    ASSERT_NE(view.studyFrameSheet(), nullptr);
    view.studyFrameSheet()->researchQuestionEditor()->setPlainText(QStringLiteral("  Why trust?  "));
    QTest::mouseClick(view.studyFrameSheet()->saveButton(), Qt::LeftButton);
    // Lets the closing of the first sheet finish before the flag is checked and set again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.state().isEditingStudyFrame());
    EXPECT_EQ(database().fetchProject()->studyFrame().researchQuestion, QStringLiteral("Why trust?"));

    view.state().setEditingStudyFrame(true);
    QCoreApplication::processEvents();
    ASSERT_NE(view.studyFrameSheet(), nullptr);
    EXPECT_EQ(view.studyFrameSheet()->researchQuestionEditor()->toPlainText(), QStringLiteral("Why trust?"));
}

// No window state exists in this test, so a command that a menu item places stays in the
// application state and can be read there.
TEST_F(ProjectWindowTest, MenuCommandsFollowTheOpenProjectAndTheRecentList)
{
    QMainWindow window;
    ProjectCommands commands(*state, window.menuBar());
    EXPECT_TRUE(commands.importRecordingAction()->isEnabled());
    EXPECT_TRUE(commands.closeProjectAction()->isEnabled());
    ASSERT_EQ(commands.sectionActions().size(), 9);
    // The list counts from zero and the shortcuts from one, so the item at index 2 answers to
    // Ctrl+3.
    EXPECT_EQ(commands.sectionActions().at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_EQ(commands.closeProjectAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(commands.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    commands.exportReportsAction()->trigger();
    EXPECT_EQ(state->pendingCommand(), ProjectCommand::show(ProjectSidebarItem::exports()));
    commands.sectionActions().at(2)->trigger();
    EXPECT_EQ(state->pendingCommand(), ProjectCommand::show(ProjectSidebarItem::browseByCode()));

    commands.closeProjectAction()->trigger();
    EXPECT_FALSE(state->currentBundle());
    // Closing also drops the waiting command, so it cannot reach a project opened afterwards.
    EXPECT_FALSE(state->pendingCommand());
    EXPECT_TRUE(commands.newProjectAction()->isEnabled());
    EXPECT_TRUE(commands.openProjectAction()->isEnabled());
    EXPECT_FALSE(commands.importRecordingAction()->isEnabled());
    EXPECT_FALSE(commands.exportReportsAction()->isEnabled());
    EXPECT_FALSE(commands.closeProjectAction()->isEnabled());
    for (QAction *action : commands.sectionActions())
        EXPECT_FALSE(action->isEnabled());

    commands.rebuildOpenRecent();
    QList<QAction *> recent = commands.openRecentMenu()->actions();
    ASSERT_EQ(recent.size(), 3); // Nurses, a separator, Clear Menu
    EXPECT_EQ(recent.at(0)->text(), QStringLiteral("Nurses"));
    EXPECT_TRUE(recent.at(1)->isSeparator());
    EXPECT_TRUE(recent.at(2)->isEnabled());
    // Reopens the project from the list. Opening does not finish within the call, so the next line
    // waits until it has landed.
    recent.at(0)->trigger();
    EXPECT_TRUE(QuilletTest::landed(*state));

    state->clearRecentProjects();
    // The actions are fetched again, because clearing the list has changed the menu without a
    // further rebuild by the test. What remains is a lone, disabled "Clear Menu".
    recent = commands.openRecentMenu()->actions();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.at(0)->text(), QStringLiteral("Clear Menu"));
    EXPECT_FALSE(recent.at(0)->isEnabled());
}

// In a menu text "&&" stands for one ampersand. Qt derives the icon text by taking the shortcut
// marks out, so "R&&D 2026" gives "R&D 2026", while an undoubled "R&D 2026" would give "RD 2026".
TEST_F(ProjectWindowTest, OpenRecentShowsATitleWithAnAmpersandAsWritten)
{
    const QString path = packagePath(QStringLiteral("R&D 2026"));
    ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(path)));
    state->closeProject();
    QMainWindow window;
    ProjectCommands commands(*state, window.menuBar());
    commands.rebuildOpenRecent();
    QAction *item = commands.openRecentMenu()->actions().at(0);
    // What the menu draws: a lone "&" would mark a shortcut letter and vanish.
    EXPECT_EQ(item->iconText(), QStringLiteral("R&D 2026"));
    item->trigger();
    ASSERT_TRUE(QuilletTest::landed(*state));
    // The path proves that the entry opens the right package, whatever was done to its text.
    EXPECT_EQ(state->currentBundle()->rootURL(), path);
}

// One root view lives through everything here: reopening the same package, a failed open and a
// close. The project view is replaced only when the open project really changes.
TEST_F(ProjectWindowTest, RootViewSwapsWindowsAndShowsOpenFailuresOverThem)
{
    RootView root(*state);
    root.resize(1180, 760);
    root.show();
    ASSERT_NE(root.projectView(), nullptr);
    ProjectView *first = root.projectView();

    // Reopening the same package keeps the window and its state.
    first->state().setSelection(ProjectSidebarItem::findings());
    QuilletTest::landed(*state, state->openProject(state->currentBundle()->rootURL()));
    // Comparing the pointer shows that the very same view is still there; the selection made
    // before then shows that its state was not reset.
    EXPECT_EQ(root.projectView(), first);
    EXPECT_EQ(first->state().selection(), ProjectSidebarItem::findings());

    QuilletTest::landed(*state, state->openProject(folder.filePath(QStringLiteral("missing.qproj"))));
    ASSERT_NE(root.openErrorAlert(), nullptr);
    EXPECT_EQ(root.openErrorAlert()->windowTitle(), QStringLiteral("Couldn't Open Project"));
    EXPECT_FALSE(root.openErrorAlert()->informativeText().isEmpty());
    // A failed open leaves the present project alone, and the alert appears over it.
    EXPECT_EQ(root.projectView(), first);
    root.openErrorAlert()->button(QMessageBox::Ok)->click();
    // Dismissing the alert clears the error in the application state too.
    EXPECT_FALSE(state->presentedError());

    state->closeProject();
    EXPECT_EQ(root.projectView(), nullptr);
}

// Opens a writable project and then a read-only one in the same root view, so the banner and the
// title are seen to follow the change. The file system handed to the application state decides
// which is which.
TEST_F(ProjectWindowTest, AProjectThatCannotBeWrittenSaysSoAndRefusesChangesWithWhy)
{
    // A disk on which this user cannot change the archive's files: root included, whom no permission bit keeps out.
    class ArchiveDisk : public ProjectFileSystem
    {
    public:
        std::optional<ProjectReadOnlyError::Reason> writeRefusal(const QString &packageRoot) const override
        {
            // Judged by the path, so "Nurses" stays writable and "Archive" is refused. An empty
            // answer means that writing is allowed.
            if (!packageRoot.contains(QStringLiteral("Archive")))
                return std::nullopt;
            return ProjectReadOnlyError::Reason::noPermission;
        }
    };
    const QString writable = state->currentBundle()->rootURL();
    const QString archive = packagePath(QStringLiteral("Archive"));
    // Created through the fixture's own state, which does not use the refusing file system; the
    // archive has to exist before it can be opened as read-only.
    ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(archive)));
    state->closeProject();
    // Declared before the application state that is given it, and so destroyed after it. Keep the
    // two in this order.
    const ArchiveDisk disk;
    AppState app(*settings, disk);
    ASSERT_TRUE(QuilletTest::landed(app, app.openProject(writable)));

    RootView root(app);
    root.resize(1180, 760);
    root.show();
    ASSERT_TRUE(QuilletTest::settle(*app.currentSession()));
    EXPECT_FALSE(root.projectView()->readOnlyBanner()->isVisible());
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Nurses"));

    ASSERT_TRUE(QuilletTest::landed(app, app.openProject(archive)));
    ASSERT_TRUE(QuilletTest::settle(*app.currentSession()));
    ProjectView *view = root.projectView();
    const QString why = QStringLiteral("\u201CArchive.qproj\u201D is read-only: you don't have permission to change "
                                       "its files, so changes to this project can't be saved.");
    EXPECT_TRUE(view->readOnlyBanner()->isVisible());
    EXPECT_TRUE(view->readOnlyBanner()->text().startsWith(why));
    // Named by this window alone: the one it replaced, on its way out, leaves the title be.
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Archive (Read-Only)"));

    // A change is refused in those words, not SQLite's.
    view->state().renameProject(QStringLiteral("Old Archive"));
    ASSERT_TRUE(view->state().loadError());
    EXPECT_EQ(view->state().loadErrorTitle(), QStringLiteral("Couldn't Rename Project"));
    // The whole message has to match here, while the banner only has to begin with it and may say
    // more.
    EXPECT_EQ(view->state().loadError()->message, why);
    // The refused rename must not leave its title in the title bar.
    EXPECT_EQ(root.windowTitle(), QStringLiteral("Archive (Read-Only)"));
}

// Presses the keys in the real main window, so the whole path is covered: shortcut, menu action,
// pending command, selection.
TEST_F(ProjectWindowTest, ShortcutsOfTheMenuReachTheProjectWindow)
{
    MainWindow window(*state);
    window.show();
    window.activateWindow();
    // Qt matches such shortcuts against the active window, so the keys would go nowhere before
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ProjectView *view = window.rootView()->projectView();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(view->state().selection(), ProjectSidebarItem::browseByCode());
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(view->state().selection(), ProjectSidebarItem::exports());
    // Empty again, because the open window has taken both commands; a command still waiting would
    // mean that it had missed one.
    EXPECT_FALSE(state->pendingCommand());
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(state->currentBundle());
    // Without a project the numbered items are disabled and their shortcuts do nothing.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_FALSE(state->pendingCommand());
}

// A screen reached from the keyboard takes the keyboard: the screen that goes would hand it to "Close Project", where
// a stray Space closes the project. Walking the sidebar's places keeps it in the list.
TEST_F(ProjectWindowTest, TheKeyboardLandsInTheScreenItSwitchesTo)
{
    // With a recording in the project, Research Home is the dashboard and not the guide, which a
    // later step relies on.
    addRecording(QStringLiteral("Ward A"));
    MainWindow window(*state);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ProjectView *view = window.rootView()->projectView();
    ASSERT_NE(view, nullptr);
    // Asked once the window has shown the screen, as it does before the next key comes.
    const auto keyboardInScreen = [view] {
        // Handles what the switch has posted before the focus is read. The focus must lie strictly
        // inside the screen: isAncestorOf is false for the screen itself.
        QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        if (!(focused && view->router()->currentScreen()->isAncestorOf(focused)))
            qWarning() << "DEBUG focus" << focused << (focused ? focused->parentWidget() : nullptr);
        return focused && view->router()->currentScreen()->isAncestorOf(focused);
    };

    // The window opens with the keyboard in the list of places, not on the first control, "Close Project".
    EXPECT_EQ(QApplication::focusWidget(), view->sidebar()->list());

    // From the sidebar's button, then from inside the screen that goes.
    view->sidebar()->closeButton()->setFocus();
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(view->state().selection(), ProjectSidebarItem::codebook());
    EXPECT_TRUE(keyboardInScreen());
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(view->state().selection(), ProjectSidebarItem::exports());
    EXPECT_TRUE(keyboardInScreen());
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(view->router()->currentScreenKind(), DestinationTable::Screen::dashboard);
    EXPECT_TRUE(keyboardInScreen());

    // Space on the screen's first control (a new memo), then another screen.
    QTest::keyClick(&window, Qt::Key_5, Qt::ControlModifier);
    // Fatal, because the next key is sent to whatever holds the focus, and a Space on the wrong
    // control could do something else entirely.
    ASSERT_TRUE(keyboardInScreen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_TRUE(keyboardInScreen());
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_TRUE(keyboardInScreen());

    // A control that turns off or goes under the keyboard (a search field while the index is built) leaves it in the
    // screen, though the next control of the window lies outside it.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(QuilletTest::settle(session()));
    QWidget *screen = view->router()->currentScreen();
    QWidget *last = nullptr;
    // The focus chain is a ring through the widgets of the window, so the walk ends when it is
    // back at the screen. Widgets outside the screen are passed over, and the last match is the
    // screen's last usable control in Tab order, the one from which focus leaves most easily.
    for (QWidget *control = screen->nextInFocusChain(); control != screen; control = control->nextInFocusChain()) {
        if (screen->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()
            && control->isVisible())
            last = control;
    }
    ASSERT_NE(last, nullptr);
    // The first round disables the control, the second hides it.
    for (const bool hide : { false, true }) {
        last->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), last);
        if (hide)
            last->hide();
        else
            last->setEnabled(false);
        EXPECT_TRUE(keyboardInScreen()) << hide;
        // Both properties are restored whichever was changed, so the second round starts with a
        // control that can take the focus and the steps after the loop find the screen as it was.
        last->setEnabled(true);
        last->show();
    }

    // A stacked page of the screen switched under the keyboard to a page with no control (a search giving way to its
    // idle page): the page that comes takes the keyboard, where no key does anything and the next Tab leaves the
    // screen. The keyboard goes to a control of the screen instead.
    {
        auto *pages = new QStackedWidget(screen);
        auto *withControl = new QPushButton(QStringLiteral("Cancel"));
        // The stack takes ownership of its pages, so deleting it further down takes the button and
        // the empty page with it.
        pages->addWidget(withControl);
        pages->addWidget(new QWidget);
        pages->show();
        withControl->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), withControl);
        pages->setCurrentIndex(1);
        EXPECT_TRUE(keyboardInScreen());
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Being inside the screen is not enough: the widget must accept Tab focus, which the bare
        // page does not.
        EXPECT_TRUE(focused->focusPolicy() & Qt::TabFocus) << focused->metaObject()->className();
        // Removed at once, so the added button does not stay in the screen's focus chain for the
        // steps below.
        delete pages;
    }

    ProjectSidebarList *list = view->sidebar()->list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(view->state().selection(), ProjectSidebarItem::privacyDashboard());
    // Moving through the list changes the screen but leaves the keyboard in the list, unlike a
    // switch made by a shortcut.
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Opened from the start window, where the keyboard was on one of its buttons.
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(state->currentBundle());
    ASSERT_TRUE(QuilletTest::landed(*state, state->openProject(packagePath(QStringLiteral("Nurses")))));
    // The earlier view went with the closed project, so the pointer is fetched anew. The focus
    // helper above keeps a copy of the old pointer and must not be called from here on.
    view = window.rootView()->projectView();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), view->sidebar()->list());
}

// Closing with exports under way asks first, naming the file being written and counting those waiting. An export
// that ends while the question is open moves it on to the next; once the last has ended, the close goes ahead
// unasked.
TEST_F(ProjectWindowTest, StopTheExportQuestionCountsTheWaitingAndFollowsThemToTheEnd)
{
    MainWindow window(*state);
    window.show();
    ExportWriter &writer = ExportWriter::of(session());
    QStringList files { QStringLiteral("first.txt"), QStringLiteral("second.txt"), QStringLiteral("third.txt") };
    // Stands in for the file dialog and answers at once with the next name, so the exports get
    // their files in the order in which they are requested.
    writer.setLocationChooser(
        [&](const QString &, const QString &, auto onChosen) { onChosen(folder.filePath(files.takeFirst())); });
    // Each export is written once the test lets it through (or it is stopped).
    std::vector<std::shared_ptr<std::binary_semaphore>> gates;
    for (int index = 0; index < 3; ++index) {
        // Shared between the test, the export and its cancellation handler, so the semaphore lives
        // until the last of them lets go of it.
        auto gate = gates.emplace_back(std::make_shared<std::binary_semaphore>(0));
        writer.write(nullptr, {}, QStringLiteral("Export"), QStringLiteral("txt"), [gate](const JobContext &context) {
            // Opens the gate when the export is stopped; otherwise a stopped export would wait
            // here for a release that does not come. The handle is kept in a variable so that it
            // lasts as long as the wait.
            const auto stopped = context.cancellation().onCancelled([gate] { gate->release(); });
            gate->acquire();
            return QByteArray("done");
        });
    }
    ASSERT_TRUE(writer.isWriting());
    // Three were asked for and one is being written, so two wait. The question below has to say
    // the same.
    ASSERT_EQ(writer.waitingCount(), 2);

    // The question waits for its answer while the window goes on.
    const auto asked = [&window]() -> QMessageBox * {
        QCoreApplication::processEvents();
        for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
            if (box->isVisible() && box->windowTitle() == QStringLiteral("Stop the Export?"))
                return box;
        }
        return nullptr;
    };
    // Found by its role, because its text changes between "Stop Exports" and "Stop Export".
    const auto stopButton = [](QMessageBox &box) -> QAbstractButton * {
        for (QAbstractButton *button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::DestructiveRole)
                return button;
        }
        return nullptr;
    };

    state->closeProject();
    QMessageBox *box = asked();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText().toStdString(),
              "\u201cfirst.txt\u201d is still being written, and 2 more exports wait after it. Closing the "
              "project now stops them all and none of the files is saved.");
    EXPECT_EQ(stopButton(*box)->text(), QStringLiteral("Stop Exports"));
    // Escape declines: the project stays open, and the export being written and the two waiting go
    // on untouched.
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(state->currentBundle());
    EXPECT_TRUE(writer.isWriting());
    EXPECT_EQ(writer.waitingCount(), 2);

    state->closeProject();
    // Becomes null by itself if the box is destroyed, which can happen while the waits below
    // handle events.
    const QPointer<QMessageBox> open(asked());
    ASSERT_TRUE(open);
    const auto saying = [open](const QString &fileName, int waitingCount) {
        return QTest::qWaitFor([&] {
            return open && open->informativeText() == ProjectViewState::exportStopMessage(fileName, waitingCount);
        });
    };
    gates[0]->release();
    // The first export has ended, so "second.txt" is being written and one waits. That still makes
    // two to stop, hence the plural on the button; with "third.txt" and none waiting it turns
    // singular.
    EXPECT_TRUE(saying(QStringLiteral("second.txt"), 1));
    EXPECT_EQ(stopButton(*open)->text(), QStringLiteral("Stop Exports"));
    gates[1]->release();
    EXPECT_TRUE(saying(QStringLiteral("third.txt"), 0));
    EXPECT_EQ(stopButton(*open)->text(), QStringLiteral("Stop Export"));
    // The end of the second export is fully told by now; the third is still being written, so the question stays.
    QCoreApplication::processEvents();
    ASSERT_TRUE(open && open->isVisible());
    EXPECT_TRUE(state->currentBundle());
    gates[2]->release();
    // Nothing is left to stop: the question goes by itself, and the close goes ahead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->currentBundle());
    // The close went ahead only after the last export had ended, so none was stopped and all three
    // files are there.
    for (const QString &file :
         { QStringLiteral("first.txt"), QStringLiteral("second.txt"), QStringLiteral("third.txt") })
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(file))) << file.toStdString();
}

// The recordings decide what Research Home shows; when the window cannot read them it says why, once in its alert
// and on the page, with the way to read them again, rather than waiting on a blank page for ever.
TEST_F(ProjectWindowTest, ResearchHomeThatCannotReadTheRecordingsSaysWhyAndReadsAgain)
{
    addRecording(QStringLiteral("Ward A"));
    DatabaseQueue &queue = *database().dbQueue();
    // Moves the table out of the way, so that reading the recordings fails while the store itself
    // stays open. The second statement further down puts it back.
    queue.write([](SqliteConnection &db) { db.execute("ALTER TABLE recording RENAME TO recording_away"); });
    ProjectView view(*state, newWindowState());
    view.show();
    // No load is called here; the view starts the read itself. The error is what the test waits
    // for, since it is set only once the failed read has been delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.state().loadError().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.state().loadErrorTitle(), QStringLiteral("Couldn't Read Project"));
    auto *page = qobject_cast<BrevaneEmptyState *>(view.router()->currentScreen());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view.router()->currentScreenKind(), DestinationTable::Screen::unreadable);
    EXPECT_THAT(page->findChild<BrevaneText *>(QStringLiteral("emptyStateMessage"))->text().toStdString(),
                testing::HasSubstr("recording"));
    // Cleared by hand, so the last check shows that reading again brought no new error.
    view.state().dismissLoadError();

    queue.write([](SqliteConnection &db) { db.execute("ALTER TABLE recording_away RENAME TO recording"); });
    // The button on the page starts the read again in the same view, and the dashboard takes the
    // page's place once the rows are in.
    page->actionButton()->click();
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(view.router()->currentScreenKind(), DestinationTable::Screen::dashboard);
    EXPECT_FALSE(view.state().loadError());
}

// The guide offers the sample only as long as the project has no recordings. One click fills the
// store and the window; the same request afterwards must change nothing.
TEST_F(ProjectWindowTest, SampleInterviewFromTheGuideFillsAnEmptyProject)
{
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    ASSERT_TRUE(QuilletTest::settle(session()));
    auto *guide = qobject_cast<WelcomeGuideView *>(view.router()->currentScreen());
    ASSERT_NE(guide, nullptr);
    QTest::mouseClick(guide->sampleButton(), Qt::LeftButton);
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_FALSE(view.state().loadError());
    ASSERT_EQ(view.state().recordings().size(), 1);
    EXPECT_EQ(database().fetchAllRecordings().size(), 1);
    // Only ever into an empty project: asked again (a late second click), it adds nothing.
    view.state().seedSampleProject();
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(database().fetchAllRecordings().size(), 1);
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::researchHome());
    EXPECT_EQ(view.router()->currentScreenKind(), DestinationTable::Screen::dashboard);
    const Recording sample = view.state().recordings().first();
    EXPECT_TRUE(view.sidebar()->indexFor(ProjectSidebarItem::recording(sample.id)).isValid());
    // The application carries the sample's audio; it is copied into the package.
    const QFileInfo media(state->currentBundle()->filePath(sample.originalRelpath));
    EXPECT_TRUE(media.exists());
    // A size limit and not mere existence, so that an empty or cut-off copy does not pass.
    EXPECT_GT(media.size(), 100000);
}

} // namespace

namespace {

// Works the list by keyboard and mouse. Keys step over the header rows, and whatever is pressed or
// clicked, the highlight stays on the place whose screen is shown.
TEST_F(ProjectWindowTest, SidebarKeyboardMovesBetweenPlacesAndNeverLosesTheHighlight)
{
    const Recording ward = addRecording(QStringLiteral("Ward A"));
    ProjectView view(*state, newWindowState());
    view.resize(1180, 760);
    view.show();
    // The clicks further down use positions in the list, so the view has to be on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    load(view.state());
    ProjectSidebarList *list = view.sidebar()->list();
    list->setFocus();
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::researchHome());

    // Down from Research Home passes the "Recordings" header to the recording, then the "Analysis" header.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::recording(ward.id));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::codebook());
    // Two steps up undo the two steps down: from the codebook to Ward A, then to Research Home,
    // with a header passed over each time.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::researchHome());
    QTest::keyClick(list, Qt::Key_Up); // the first place stays put
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::researchHome());
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::privacyDashboard());

    // A click on a header or on empty space keeps the highlight on the shown screen.
    const QModelIndex header = view.sidebar()->model()->index(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(header).center());
    const QPoint below(10, list->viewport()->height() - 2);
    // A precondition: there must be no row at this point near the bottom edge. In a window too low
    // for the list the click would hit a place and prove something else.
    ASSERT_FALSE(list->indexAt(below).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(view.state().selection(), ProjectSidebarItem::privacyDashboard());
    EXPECT_TRUE(list->selectionModel()->isSelected(view.sidebar()->indexFor(ProjectSidebarItem::privacyDashboard())));

    // F2 renames the recording the keyboard rests on.
    view.state().openRecording(ward.id);
    QSignalSpy renames(&view.state().recordingEdits(), &RecordingEditFlow::renameRequested);
    // The key goes to the list, not to the window. It leads to the same request and sheet as the
    // rename in the context menu.
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_EQ(renames.count(), 1);
    EXPECT_EQ(renames.first().at(0).value<Recording>().id, ward.id);
    ASSERT_NE(view.recordingRenameSheet(), nullptr);
}

} // namespace
