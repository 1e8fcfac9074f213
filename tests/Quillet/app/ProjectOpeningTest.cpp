// Between asking for another project and its landing the window shows what is opening and takes no new work in the
// project it is leaving: what the researcher did before is saved as the open is asked for, nothing done in between
// can be lost as the project goes, and an open that fails or is given up leaves the project as it was.
#include "../memos/InquiryFixture.h"
#include "AppTestSupport.h"

#include <editor/TranscriptEditorState.h>
#include <editor/TranscriptEditorView.h>
#include <memos/MemoEditor.h>
#include <memos/ResearchMemosView.h>
#include <reports/ExportWriter.h>
#include <shell/MainWindow.h>
#include <shell/ProjectCommands.h>
#include <shell/ProjectOpenPanel.h>
#include <shell/ProjectOpeningBanner.h>
#include <shell/ProjectSidebarModel.h>
#include <shell/ProjectSidebarView.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/FileSystemError.h>
#include <BrevaneData/PackageLayout.h>
#include <BrevaneData/QProjectBundle.h>
#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneData/SqliteConnection.h>
#include <design/BrevaneButton.h>
#include <support/OlderLargeDatabase.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>

namespace {

using QuilletTest::landed;
using QuilletTest::settle;

using QuilletTest::HeldDisk;

class ProjectOpeningTest : public testing::Test, public QuilletTest::AppStateFixture
{
protected:
    QString makePackage(const QString &name, bool withSample, const QString &subfolder = {})
    {
        const QString path = subfolder.isEmpty()
            ? packagePath(name)
            : QDir(folder.filePath(subfolder)).filePath(name + QStringLiteral(".qproj"));
        const QProjectBundle bundle = QProjectBundle::create(path, Project { name, {}, {} }, QStringLiteral("0.1.0"));
        if (withSample)
            SampleProjectSeeder().seed(bundle.database());
        return path;
    }

    // The main window on `path`, shown and active, its recordings read.
    std::unique_ptr<MainWindow> showWindowOn(AppState &state, const QString &path)
    {
        EXPECT_TRUE(landed(state, state.openProject(path)));
        auto window = std::make_unique<MainWindow>(state);
        window->resize(1180, 760);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(settle(*state.currentSession()));
        return window;
    }
};

// What "Edit line" shows once the editor has its lines: the screen, with the text typed into its open line.
TranscriptEditorView *typeIntoALine(ProjectView &view, const QUuid &recordingId, int row, const QString &typed)
{
    view.state().openRecording(recordingId);
    auto *screen = qobject_cast<TranscriptEditorView *>(view.router()->currentScreen());
    EXPECT_NE(screen, nullptr);
    if (!screen)
        return nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->state().segments().size() > row; }));
    screen->state().beginTextEdit(screen->state().segments().at(row).id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->textEditor()->isVisible(); }));
    screen->textEditor()->setFocus();
    screen->textEditor()->selectAll();
    QTest::keyClicks(screen->textEditor(), typed);
    return screen;
}

TEST_F(ProjectOpeningTest, NothingDoneWhileAnotherProjectOpensIsLost)
{
    enum class Outcome { lands, fails, givenUp };
    for (const Outcome outcome : { Outcome::lands, Outcome::fails, Outcome::givenUp }) {
        SCOPED_TRACE(int(outcome));
        const QString run = QString::number(int(outcome));
        const QString ward = makePackage(QStringLiteral("Ward Study"), true, run);
        const QString clinic = makePackage(QStringLiteral("Clinic Study"), false, run);
        HeldDisk disk;
        disk.held = clinic;
        disk.fails = outcome == Outcome::fails;
        AppState state(*settings, disk);
        const std::unique_ptr<MainWindow> window = showWindowOn(state, ward);
        const QProjectBundle wardBundle = *state.currentBundle();
        QPointer<ProjectView> wardView = window->rootView()->projectView();
        const QUuid recordingId = wardView->state().recordings().first().id;

        // A line being typed, and a save panel waiting for its answer, as another project is asked for.
        TranscriptEditorView *editor
            = typeIntoALine(*wardView, recordingId, 2, QStringLiteral("Typed as the other project was asked for."));
        ASSERT_NE(editor, nullptr);
        const QUuid lineId = editor->state().segments().at(2).id;
        ExportWriter::of(*state.currentSession())
            .write(wardView, QStringLiteral("Couldn't Export"), QStringLiteral("Codebook"), QStringLiteral("csv"),
                   [](const JobContext &) { return QByteArray("code\n"); });
        QPointer<QFileDialog> panel;
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(shown); dialog && dialog->isVisible())
                panel = dialog;
        }
        ASSERT_TRUE(panel);
        // The researcher went back to the window, leaving the panel open.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_EQ(QApplication::focusWidget(), editor->textEditor());

        ASSERT_TRUE(state.openProject(clinic));
        ASSERT_TRUE(disk.reached.tryAcquire(1, 30'000));
        QCoreApplication::processEvents();

        // The line was saved as the open was asked for.
        EXPECT_EQ(wardBundle.database().fetchSegment(lineId)->text,
                  QStringLiteral("Typed as the other project was asked for."));
        // The window says what is opening, and takes nothing more in the project it is leaving.
        ProjectOpeningBanner *banner = window->rootView()->openingBanner();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->text(), QStringLiteral("Opening \u201CClinic Study\u201D\u2026"));
        EXPECT_TRUE(banner->cancelButton()->isVisible());
        EXPECT_FALSE(wardView->isEnabled());
        EXPECT_FALSE(panel->isEnabled());
        // What acts on the project left waits; another project can still be asked for (it waits behind this one).
        ProjectCommands *commands = window->commands();
        for (QAction *action :
             { commands->importRecordingAction(), commands->exportReportsAction(), commands->closeProjectAction() })
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        for (QAction *action : { commands->openProjectAction(), commands->newProjectAction(),
                                 commands->openRecentMenu()->menuAction(), commands->quitAction() })
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        // The keyboard waits on the band: keys reach neither the project left nor Cancel.
        EXPECT_EQ(QApplication::focusWidget(), banner);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" x"));
        QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
        QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
        QTest::keyClicks(editor->textEditor(), QStringLiteral("lost?"));
        // Neither the import's panel came, nor another screen.
        for (QWidget *shown : QApplication::topLevelWidgets())
            EXPECT_FALSE(shown->isVisible() && shown->windowTitle() == QStringLiteral("Import Recording"));
        EXPECT_EQ(wardView->state().selection(), ProjectSidebarItem::recording(recordingId));
        EXPECT_TRUE(state.isOpening());
        // A second request for the same project does not start it over.
        QSignalSpy openings(&state, &AppState::openingChanged);
        state.handleOpenRequest({ clinic });
        EXPECT_EQ(openings.count(), 0);

        if (outcome == Outcome::givenUp)
            QTest::keyClick(banner, Qt::Key_Escape);
        disk.letGo.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.isSettled() && state.jobs().activeCount() == 0; }));
        QCoreApplication::processEvents();

        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(wardBundle.database().fetchSegment(lineId)->text,
                  QStringLiteral("Typed as the other project was asked for."));
        if (outcome == Outcome::lands) {
            EXPECT_EQ(state.currentBundle()->rootURL(), clinic);
            EXPECT_NE(window->rootView()->projectView(), wardView);
            EXPECT_TRUE(window->rootView()->projectView()->isEnabled());
            // The panel went with its project, unanswered: none is left to write nothing when confirmed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }));
            EXPECT_FALSE(state.presentedError());
            continue;
        }
        // Failed or given up: the project is back as it was, the panel with it, and the keyboard in its screen.
        EXPECT_EQ(state.currentBundle()->rootURL(), ward);
        EXPECT_EQ(window->rootView()->projectView(), wardView);
        EXPECT_TRUE(wardView->isEnabled());
        EXPECT_EQ(wardView->state().selection(), ProjectSidebarItem::recording(recordingId));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isEnabled());
        panel->close();
        if (outcome == Outcome::fails) {
            ASSERT_TRUE(state.presentedError());
            EXPECT_THAT(state.presentedError()->message.toStdString(), testing::HasSubstr("stopped answering"));
            QMessageBox *alert = window->rootView()->openErrorAlert();
            ASSERT_NE(alert, nullptr);
            QTest::keyClick(alert, Qt::Key_Escape);
            QCoreApplication::processEvents();
        } else {
            EXPECT_FALSE(state.presentedError());
        }
        // The window's keyboard, which comes back with it as the alert goes.
        EXPECT_TRUE(wardView->router()->currentScreen()->isAncestorOf(window->focusWidget()));
    }
}

// An open asked for through the Open panel, then given up or failed: the keyboard is back where it was in the project
// shown (the transcript's lines), though the panel had it as the open was asked for; not on the screen's first
// control, a toolbar button whose Space opens a menu.
TEST_F(ProjectOpeningTest, AnOpenAskedThroughThePanelAndGivenUpGivesTheKeyboardBackWhereItWas)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails);
        const QString run = QStringLiteral("panel") + QString::number(fails);
        const QString ward = makePackage(QStringLiteral("Ward Study"), true, run);
        const QString other = makePackage(QStringLiteral("Other"), false, run);
        HeldDisk disk;
        disk.held = other;
        disk.fails = fails;
        AppState state(*settings, disk);
        const std::unique_ptr<MainWindow> window = showWindowOn(state, ward);
        ProjectView *view = window->rootView()->projectView();
        view->state().openRecording(view->state().recordings().first().id);
        auto *editor = qobject_cast<TranscriptEditorView *>(view->router()->currentScreen());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->state().segments().isEmpty(); }));
        editor->list()->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), editor->list());

        state.presentOpenProjectPanel();
        auto *panel = window->findChild<ProjectOpenPanel *>();
        ASSERT_NE(panel, nullptr);
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        // The package is picked while the panel still has the keyboard (a desktop gives it back to the window a
        // moment after the panel goes).
        emit panel->packageChosen(other);
        ASSERT_TRUE(disk.reached.tryAcquire(1, 30'000));
        panel->close();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (!fails)
            QTest::keyClick(window->rootView()->openingBanner(), Qt::Key_Escape);
        disk.letGo.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.isSettled(); }));
        QCoreApplication::processEvents();
        if (QMessageBox *alert = window->rootView()->openErrorAlert()) {
            QTest::keyClick(alert, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(state.currentBundle()->rootURL(), ward);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(QApplication::focusWidget(), editor->list());
    }
}

// Writing the store refuses is kept and tried again, last as the project is about to close; what it still refuses
// then goes with the project only when the researcher says so.
class UnsavedWritingTest : public testing::Test, public QuilletTest::InquiryFixture
{
protected:
    UnsavedWritingTest() { other = makeOther(); }

    QString makeOther()
    {
        const QString path = packagePath(QStringLiteral("Other"));
        QProjectBundle::create(path, Project { QStringLiteral("Other"), {}, {} }, QStringLiteral("0.1.0"));
        return path;
    }

    // Types into the memo and leaves its screen while the store refuses memos, then lets the alert go.
    void typeIntoTheMemoRefused(const QString &typed)
    {
        ProjectView *view = window.rootView()->projectView();
        view->state().openMemo(memo.id);
        ASSERT_TRUE(settle(session()));
        auto *memos = qobject_cast<ResearchMemosView *>(view->router()->currentScreen());
        ASSERT_NE(memos, nullptr);
        QPlainTextEdit *body = memos->editor()->bodyEditor();
        body->setFocus();
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, typed);
        failMemoWrites();
        view->state().setSelection(ProjectSidebarItem::researchHome());
        ASSERT_TRUE(settle(session()));
        // The alert that told of the refusal is read and closed.
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (auto *alert = qobject_cast<QMessageBox *>(shown); alert && alert->isVisible())
                alert->done(QMessageBox::Ok);
        }
        QCoreApplication::processEvents();
    }

    // Asks to open the other project, answering the question that comes with `answer` ("Cancel" or "Discard");
    // gives the question's text, empty when none came.
    QString openOtherAnswering(const QString &answer, bool *started)
    {
        const std::shared_ptr<QString> asked = QuilletTest::answerTheNextQuestion(answer);
        *started = state->openProject(other);
        QCoreApplication::processEvents();
        return *asked;
    }

    MainWindow window { *state };
    ResearchMemo memo = addMemo(QStringLiteral("Late handovers"), 1, QStringLiteral("Every ward says so."));
    QString other;
};

TEST_F(UnsavedWritingTest, RefusedWritingIsLetGoWithTheProjectOnlyWhenTheResearcherSays)
{
    window.resize(1180, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(settle(session()));
    const QString study = session().rootURL();
    typeIntoTheMemoRefused(QStringLiteral(" Nights too."));

    // Cancel keeps the project, and the writing still waits.
    bool started = true;
    const QString asked = openOtherAnswering(QStringLiteral("Cancel"), &started);
    EXPECT_THAT(asked.toStdString(), testing::HasSubstr("Discard Unsaved Writing?"));
    EXPECT_THAT(asked.toStdString(), testing::HasSubstr("could not be saved"));
    EXPECT_TRUE(state->isSettled());
    EXPECT_FALSE(state->isOpening());
    EXPECT_EQ(session().rootURL(), study);

    // Once the store takes it again, it is stored as the project closes, and nothing is asked.
    restoreMemoWrites();
    const QString askedAgain = openOtherAnswering(QStringLiteral("Cancel"), &started);
    EXPECT_TRUE(askedAgain.isEmpty()) << askedAgain.toStdString();
    ASSERT_TRUE(landed(*state, started));
    EXPECT_EQ(QProjectBundle::open(study).database().fetchResearchMemo(memo.id)->body,
              QStringLiteral("Every ward says so. Nights too."));

    // Refused to the end, it goes with the project when the researcher says so.
    ASSERT_TRUE(landed(*state, state->openProject(study)));
    ASSERT_TRUE(settle(session()));
    typeIntoTheMemoRefused(QStringLiteral(" Weekends."));
    EXPECT_FALSE(openOtherAnswering(QStringLiteral("Discard"), &started).isEmpty());
    ASSERT_TRUE(landed(*state, started));
    EXPECT_EQ(state->currentBundle()->rootURL(), other);
}

// Until the window has read a project's recordings, nothing takes an empty list for an empty project: neither the
// first-run guide with its sample interview, nor "No recordings yet", nor the name "Untitled Project".
TEST_F(ProjectOpeningTest, AProjectWithRecordingsNeverShowsTheFirstRunGuideNorGetsTheSample)
{
    const QString ward = makePackage(QStringLiteral("Ward Study"), true);
    const QString empty = makePackage(QStringLiteral("Empty Study"), false);
    AppState state(*settings);
    MainWindow window(state);
    window.show();
    for (const QString &path : { ward, empty }) {
        SCOPED_TRACE(path.toStdString());
        bool checkedAtLanding = false;
        // As the project lands, before anything it reads on the job runner has come back.
        const QMetaObject::Connection atLanding
            = QObject::connect(&state, &AppState::currentBundleChanged, &window, [&] {
                  ProjectView *view = window.rootView()->projectView();
                  ASSERT_NE(view, nullptr);
                  EXPECT_EQ(view->router()->currentScreenKind(), DestinationTable::Screen::waiting);
                  ProjectSidebarModel *model = view->sidebar()->model();
                  for (int row = 0; row < model->rowCount(); ++row)
                      EXPECT_NE(model->rowKind(row), ProjectSidebarModel::RowKind::emptyRecordings);
                  EXPECT_EQ(view->state().projectTitle(), AppState::packageName(path));
                  // The sample offered by a guide drawn a moment too early would go into the real study.
                  view->state().seedSampleProject();
                  checkedAtLanding = true;
              });
        ASSERT_TRUE(landed(state, state.openProject(path)));
        QObject::disconnect(atLanding);
        EXPECT_TRUE(checkedAtLanding);
        ASSERT_TRUE(settle(*state.currentSession()));
        ProjectView *view = window.rootView()->projectView();
        const bool isEmpty = path == empty;
        EXPECT_EQ(view->router()->currentScreenKind(),
                  isEmpty ? DestinationTable::Screen::guide : DestinationTable::Screen::dashboard);
        EXPECT_EQ(state.currentBundle()->database().fetchAllRecordings().size(), isEmpty ? 0 : 1);
    }
}

// A package whose header was never stored reads "Untitled Project" once its header is read; the name it showed
// before (the package's, or the title Open Recent knew) is a placeholder, never stored, even by a study frame saved
// before the read came back.
TEST_F(ProjectOpeningTest, APackageWithoutAHeaderIsUntitledAndThePlaceholderIsNeverStored)
{
    for (const bool savedBeforeTheRead : { false, true }) {
        SCOPED_TRACE(savedBeforeTheRead);
        const QString clinic = makePackage(QStringLiteral("Clinic"), false, QString::number(savedBeforeTheRead));
        QProjectBundle::open(clinic).database().dbQueue()->write(
            [](SqliteConnection &db) { db.execute("DELETE FROM project"); });
        AppState state(*settings);
        MainWindow window(state);
        window.show();
        const QMetaObject::Connection atLanding = QObject::connect(
            &state, &AppState::currentBundleChanged, &window, [&] {
                ProjectViewState &shown = window.rootView()->projectView()->state();
                EXPECT_EQ(shown.projectTitle(), QStringLiteral("Clinic"));
                if (savedBeforeTheRead) {
                    EXPECT_TRUE(shown.saveStudyFrame(StudyFrame { QStringLiteral("Why do handovers fail?"), {}, {} }));
                }
            });
        ASSERT_TRUE(landed(state, state.openProject(clinic)));
        QObject::disconnect(atLanding);
        ASSERT_TRUE(settle(*state.currentSession()));
        EXPECT_EQ(window.rootView()->projectView()->state().projectTitle(), QStringLiteral("Untitled Project"));
        const std::optional<Project> stored = state.currentBundle()->database().fetchProject();
        if (savedBeforeTheRead) {
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->title, QStringLiteral("Untitled Project"));
            EXPECT_EQ(stored->studyFrame().researchQuestion, QStringLiteral("Why do handovers fail?"));
        } else {
            EXPECT_FALSE(stored);
        }
    }
}

// Quitting while a large study's database is brought up to date: the update stops at a safe point and its worker
// has ended before the application state is gone, so nothing is left working on the package as the process ends.
TEST_F(ProjectOpeningTest, QuittingWhileALargeProjectIsUpdatedStopsTheUpdateAndLeavesThePackageWhole)
{
    const QString large = makePackage(QStringLiteral("Large Study"), false);
    const QString databasePath = QDir(large).filePath(PackageLayout::databaseFileName);
    // Enough lines that building their lookup takes far longer than quitting may.
    QuilletTest::writeOlderLargeDatabase(databasePath, 300'000);
    HeldDisk disk;
    disk.held = large;
    auto state = std::make_unique<AppState>(*settings, disk);
    ASSERT_TRUE(state->openProject(large));
    ASSERT_TRUE(disk.reached.tryAcquire(1, 30'000));
    disk.letGo.release();
    state.reset();

    // The worker let the package go: its lock is gone with it.
    EXPECT_FALSE(QFileInfo::exists(QDir(large).filePath(PackageLayout::lockFileName)));
    {
        DatabaseQueue queue(databasePath);
        EXPECT_FALSE(
            BrevaneDatabase::migrator().appliedIdentifiers(queue).contains(QStringLiteral("v12_recording_lookups")));
    }
    auto relaunched = launch();
    ASSERT_TRUE(landed(*relaunched, relaunched->openProject(large)));
    DatabaseQueue &queue = *relaunched->currentBundle()->database().dbQueue();
    EXPECT_EQ(BrevaneDatabase::migrator().appliedIdentifiers(queue), BrevaneDatabase::migrator().identifiers());
}

// A project lands without the window's thread reading it: what the store sets up to tell the screens of changes is
// made where the package was opened.
std::atomic<int> windowThreadReads { 0 };

void countWindowThreadReads()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++windowThreadReads;
}

TEST_F(ProjectOpeningTest, AProjectLandsWithoutAReadOnTheWindowsThread)
{
    const QString ward = makePackage(QStringLiteral("Ward Study"), true);
    AppState state(*settings);
    MainWindow window(state);
    window.show();
    windowThreadReads = 0;
    DatabaseQueue::setReadObserver(&countWindowThreadReads);
    const bool opened = landed(state, state.openProject(ward)) && settle(*state.currentSession());
    DatabaseQueue::setReadObserver(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(windowThreadReads, 0);
}

} // namespace
