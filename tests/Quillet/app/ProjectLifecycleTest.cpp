// The project's comings and goings, phase by phase and event by event, in the real window: each row puts the
// application in a phase (what is shown, under way, asked), makes one event happen (a request, a hand-over from a
// second launch, Escape on the band, Close Project, Quit, the open landing or failing, an answer), lets everything
// run to its end, and checks what the researcher ends up with: the project shown, what is listed and reopened at
// the next launch, what was asked, what was stored and exported, and what a second launch's package became.
#include "AppTestSupport.h"

#include <design/BrevaneAlert.h>
#include <reports/ExportWriter.h>
#include <shell/MainWindow.h>
#include <shell/ProjectLifecycle.h>
#include <shell/ProjectOpeningBanner.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>
#include <shell/SingleInstance.h>

#include <BrevaneData/QProjectBundle.h>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <semaphore>

namespace {

using QuilletTest::forwardFromAnotherLaunch;

using QuilletTest::HeldDisk;

// What a row does, in order.
enum class Step {
    // Ward Study opens and is shown (before the row's event).
    openWard,
    // Writing the store refuses, and then takes again; what is stored is the project's notes.
    refuseWriting,
    acceptWriting,
    // An export of the project shown is being written until the end of the row, or until it ends (exportEnds); a
    // failing one then fails.
    exportRunning,
    exportFailing,
    exportEnds,
    // The researcher asks for a project (from the menu or a recent list).
    openPilot,
    openHeld,
    createHeld,
    // The project shown, asked for again from Open Recent.
    openWardAgain,
    // A second launch hands over a package, or nothing (the application's icon).
    handOverPilot,
    handOverHeld,
    handOverWard,
    handOverBare,
    // A second launch naming Pilot; refused, it runs as a Quillet of its own beside this one, until it quits.
    secondLaunchPilot,
    otherQuits,
    // A dialog of the project window is open (the keyboard in its field), then answered.
    dialogOpen,
    dialogClosed,
    // The screen shown, or the window, tells of a failure in an alert; an alert up is read and answered with OK.
    screenAlert,
    windowAlert,
    answerAlert,
    // Escape on the band.
    escape,
    closeProject,
    quit,
    // The open under way (the held one) goes on to its end, or fails.
    release,
    fail,
    // The question up is answered.
    answerDiscard,
    answerStopExport,
    answerCancel,
    // The application starts again with Ward Study to reopen, and Held named by the launch.
    relaunchNamingHeld,
    // The application starts again, naming nothing, while another running Quillet holds Ward Study.
    relaunchWhileWardHeldElsewhere,
};

// What the researcher ends up with.
struct Outcome
{
    // The package shown at the end ("" for the start window, "quit" once the application has quit).
    QString shown;
    // The package reopened at the next launch (""), and the recent list, newest first.
    QString reopen;
    QStringList recent;
    // The questions asked, in order.
    QStringList asked = {};
    // The alert "Couldn't Open Project" came.
    bool alert = false;
    // The band's text right after the row's steps ("" when none shows).
    QString band = {};
    // The writing was stored; the export was written; the second launch's package was taken by this instance.
    std::optional<bool> writingStored = {};
    std::optional<bool> exportWritten = {};
    std::optional<bool> handOverTaken = {};
    // What the next launch shows, after a quit.
    std::optional<QString> relaunch = {};
    // The alerts read and answered, in order (answerAlert).
    QStringList told = {};
    // Right after the row's steps: the keyboard is in the dialog up; the page shown takes input.
    std::optional<bool> keyboardInDialog = {};
    std::optional<bool> pageTakesInput = {};

    Outcome asks(QStringList questions) const
    {
        return with([&](Outcome &o) { o.asked = std::move(questions); });
    }
    Outcome alerts() const
    {
        return with([](Outcome &o) { o.alert = true; });
    }
    Outcome bandSays(const char *text) const
    {
        return with([&](Outcome &o) { o.band = QString::fromUtf8(text); });
    }
    Outcome stored(bool yes) const
    {
        return with([&](Outcome &o) { o.writingStored = yes; });
    }
    Outcome exported(bool yes) const
    {
        return with([&](Outcome &o) { o.exportWritten = yes; });
    }
    Outcome taken(bool yes) const
    {
        return with([&](Outcome &o) { o.handOverTaken = yes; });
    }
    Outcome relaunches(QString shownNext) const
    {
        return with([&](Outcome &o) { o.relaunch = std::move(shownNext); });
    }
    Outcome tells(QStringList alerts) const
    {
        return with([&](Outcome &o) { o.told = std::move(alerts); });
    }
    Outcome keyboardStaysInDialog() const
    {
        return with([](Outcome &o) { o.keyboardInDialog = true; });
    }
    Outcome pageTakes(bool yes) const
    {
        return with([&](Outcome &o) { o.pageTakesInput = yes; });
    }

private:
    template<typename Change> Outcome with(Change change) const
    {
        Outcome changed = *this;
        change(changed);
        return changed;
    }
};

// Shown at the end, reopened at the next launch, listed newest first.
Outcome O(QString shown, QString reopen, QStringList recent)
{
    return Outcome { std::move(shown), std::move(reopen), std::move(recent) };
}

struct Row
{
    const char *name;
    QList<Step> steps;
    Outcome expected;
};

// The questions, and the packages of every row.
const QString discard = QStringLiteral("Discard Unsaved Writing?");
const QString quit = QStringLiteral("quit");
const QString stopExport = QStringLiteral("Stop the Export?");
const QString ward = QStringLiteral("Ward Study");
const QString pilot = QStringLiteral("Pilot");
const QString held = QStringLiteral("Held");
const QString created = QStringLiteral("New");
const QString exportFailure = QStringLiteral("Couldn't Export Test");
const QString screenFailure = QStringLiteral("Couldn't Save Memo");

class ProjectLifecycleTest : public testing::Test, public QuilletTest::AppStateFixture
{
protected:
    // A package of the row under way, in a folder of its own.
    QString pathOf(const QString &name) const
    {
        return folder.filePath(rowFolder + QLatin1Char('/') + name + QStringLiteral(".qproj"));
    }
    QString rowFile(const QString &name) const { return folder.filePath(rowFolder + QLatin1Char('/') + name); }

    QString make(const QString &name)
    {
        QProjectBundle::create(pathOf(name), Project { name, {}, {} }, QStringLiteral("0.1.0"));
        return pathOf(name);
    }

    void start()
    {
        state = std::make_unique<AppState>(*settings, disk);
        window = std::make_unique<MainWindow>(*state);
        window->resize(1180, 760);
        window->show();
        QObject::connect(window.get(), &MainWindow::closed, window.get(), [this] { hasQuit = true; });
        instance = std::make_unique<SingleInstance>(serverName);
        ASSERT_TRUE(instance->listen());
        window->takeHandOversFrom(*instance);
    }

    void stop()
    {
        disk.letGo.release(100);
        other.reset();
        window.reset();
        instance.reset();
        state.reset();
    }

    void startExport(bool fails)
    {
        ExportWriter &exports = ExportWriter::of(*state->currentSession());
        const QString exported = rowFile(QStringLiteral("export.txt"));
        exports.setLocationChooser([exported](const QString &, const QString &,
                                              std::function<void(const QString &)> chosen) { chosen(exported); });
        exports.write(nullptr, exportFailure, QStringLiteral("Export"), QStringLiteral("txt"),
                      [gate = exportGate, fails](const JobContext &context) {
                          const auto stop = context.cancellation().onCancelled([gate] { gate->release(); });
                          gate->acquire();
                          if (fails && !context.isCancelled())
                              throw std::runtime_error("The disk is full.");
                          return QByteArray("exported");
                      });
        ASSERT_TRUE(exports.isWriting());
    }

    void run(Step step)
    {
        switch (step) {
        case Step::openWard:
            ASSERT_TRUE(QuilletTest::landed(*state, state->openProject(pathOf(QStringLiteral("Ward Study")))));
            ASSERT_TRUE(QuilletTest::settle(*state->currentSession()));
            break;
        case Step::refuseWriting:
            refusing = true;
            if (!writer) {
                writer = std::make_unique<QObject>();
                state->currentSession()->addPendingWriting(writer.get(), [this] {
                    if (refusing)
                        return false;
                    if (!writingStored && state->currentSession()) {
                        state->currentSession()->updateProject(
                            [](Project &project) { project.notes = QStringLiteral("Written while refused."); });
                        writingStored = true;
                    }
                    return true;
                });
            }
            break;
        case Step::acceptWriting:
            refusing = false;
            break;
        case Step::exportRunning:
        case Step::exportFailing:
            startExport(step == Step::exportFailing);
            break;
        case Step::exportEnds:
            exportGate->release();
            EXPECT_TRUE(QTest::qWaitFor([&] {
                const ExportWriter *exports
                    = state->currentSession() ? ExportWriter::find(*state->currentSession()) : nullptr;
                return !exports || !exports->isWriting();
            }));
            QCoreApplication::processEvents();
            break;
        case Step::openPilot:
            state->openProject(pathOf(QStringLiteral("Pilot")));
            break;
        case Step::openHeld:
            disk.held = pathOf(QStringLiteral("Held"));
            state->openProject(disk.held);
            break;
        case Step::createHeld:
            disk.held = pathOf(QStringLiteral("New"));
            state->createProject(disk.held);
            break;
        case Step::openWardAgain:
            state->openProject(pathOf(QStringLiteral("Ward Study")));
            break;
        case Step::handOverPilot:
            handOverTaken = forwardFromAnotherLaunch(serverName, { pathOf(QStringLiteral("Pilot")) });
            break;
        case Step::handOverHeld:
            disk.held = pathOf(QStringLiteral("Held"));
            handOverTaken = forwardFromAnotherLaunch(serverName, { disk.held });
            break;
        case Step::handOverWard:
            handOverTaken = forwardFromAnotherLaunch(serverName, { pathOf(QStringLiteral("Ward Study")) });
            break;
        case Step::handOverBare:
            handOverTaken = forwardFromAnotherLaunch(serverName, {});
            break;
        case Step::secondLaunchPilot:
            // As a launch does: hand over, and when refused run beside the one that refused it.
            handOverTaken = forwardFromAnotherLaunch(serverName, { pathOf(QStringLiteral("Pilot")) });
            if (!*handOverTaken) {
                other = std::make_unique<SingleInstance>(serverName);
                other->listen();
            }
            break;
        case Step::otherQuits:
            ASSERT_TRUE(other);
            other->stopListening();
            other.reset();
            break;
        case Step::dialogOpen: {
            dialog = new QDialog(window->rootView()->projectView());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            auto *field = new QLineEdit(dialog);
            dialog->open();
            field->setFocus();
            QApplication::setActiveWindow(dialog);
            break;
        }
        case Step::dialogClosed:
            dialog->reject();
            break;
        case Step::screenAlert:
            BrevaneAlert::error(window->rootView()->projectView()->router()->currentScreen(), screenFailure,
                                QStringLiteral("The disk is full."))
                ->open();
            break;
        case Step::windowAlert:
            window->rootView()->projectView()->state().presentError(screenFailure, QStringLiteral("The disk is full."));
            break;
        case Step::answerAlert:
            answerAlert();
            break;
        case Step::escape:
            QTest::keyClick(window->rootView()->openingBanner(), Qt::Key_Escape);
            break;
        case Step::closeProject:
            state->closeProject();
            break;
        case Step::quit:
            window->close();
            break;
        case Step::release:
        case Step::fail:
            disk.fails = step == Step::fail;
            atDisk = false;
            disk.letGo.release();
            // Until what it let go has landed or failed, or the next held request has stopped at the disk (once the
            // application quits, until its worker has returned).
            EXPECT_TRUE(QTest::qWaitFor([&] {
                if (disk.reached.tryAcquire())
                    return atDisk = true;
                return hasQuit ? !state->lifecycle().underWay() : state->isSettled();
            }));
            break;
        case Step::answerDiscard:
            answer(QStringLiteral("Discard"));
            break;
        case Step::answerStopExport:
            answer(QStringLiteral("Stop Export"));
            break;
        case Step::answerCancel:
            answer(QStringLiteral("Cancel"));
            break;
        case Step::relaunchNamingHeld:
            stop();
            forgetTheDisk();
            start();
            disk.held = pathOf(QStringLiteral("Held"));
            state->launch({ disk.held });
            break;
        case Step::relaunchWhileWardHeldElsewhere:
            stop();
            forgetTheDisk();
            disk.elsewhere = pathOf(QStringLiteral("Ward Study"));
            start();
            state->launch({});
            EXPECT_TRUE(QTest::qWaitFor([&] { return state->isSettled(); }));
            break;
        }
        QCoreApplication::processEvents();
        // A held request that started is waited for until it has stopped at the disk, so that the next step meets
        // it under way.
        const ProjectLifecycle::Request *underWay = state ? state->lifecycle().underWay() : nullptr;
        if (!atDisk && underWay && !disk.held.isEmpty()
            && QDir::cleanPath(underWay->packagePath) == QDir::cleanPath(disk.held)) {
            EXPECT_TRUE(disk.reached.tryAcquire(1, 30'000));
            atDisk = true;
        }
        QCoreApplication::processEvents();
        noteQuestion();
    }

    // The question of a leave that is up, if any (an alert is no question).
    // Nothing is held at the disk any more, nor let go in advance.
    void forgetTheDisk()
    {
        disk.held.clear();
        disk.elsewhere.clear();
        disk.fails = false;
        atDisk = false;
        while (disk.reached.tryAcquire()) { }
        while (disk.letGo.tryAcquire()) { }
    }

    QMessageBox *question() const
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        const bool isQuestion = box && (box->text() == discard || box->text() == stopExport);
        return isQuestion && box->isVisible() ? box : nullptr;
    }

    void noteQuestion()
    {
        QMessageBox *box = question();
        if (box && box != lastNoted) {
            lastNoted = box;
            asked << box->text();
        }
    }

    // The alert up (no question) is read and answered with OK; it must take the click. Noted with what the window
    // shows as it is read: the project, and whether another is opening, or that the application has quit.
    void answerAlert()
    {
        const QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box && box->isVisible() && !question()) << "no alert to answer";
        QString over = QStringLiteral("quit");
        if (!hasQuit) {
            over = state->currentBundle() ? nameOf(state->currentBundle()->rootURL()) : QStringLiteral("start window");
            if (state->isOpening())
                over += QStringLiteral(", opening");
        }
        told << box->text() + QStringLiteral(" over ") + over;
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(box && box->isVisible()) << "the alert took no answer";
    }

    void answer(const QString &button)
    {
        QMessageBox *box = question();
        ASSERT_NE(box, nullptr) << "no question to answer " << button.toStdString();
        for (QAbstractButton *shown : box->buttons()) {
            if (shown->text() == button) {
                shown->click();
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString() << " in " << box->text().toStdString();
    }

    QString nameOf(const std::optional<QString> &path) const { return path ? AppState::packageName(*path) : QString(); }

    QStringList recentNames(const RecentProjects &recent) const
    {
        QStringList names;
        for (const RecentProjects::Entry &entry : recent.entries)
            names << AppState::packageName(entry.path);
        return names;
    }

    // Runs the row's steps, lets everything come to its end, and says what the researcher ends up with.
    Outcome play(const QList<Step> &steps)
    {
        start();
        for (const Step step : steps) {
            run(step);
            if (testing::Test::HasFatalFailure())
                return {};
        }
        Outcome seen;
        ProjectOpeningBanner *banner = window ? window->rootView()->openingBanner() : nullptr;
        // Read only while a held request stands still: otherwise what the band shows depends on how fast opens run.
        seen.band = atDisk && banner && banner->isVisible() ? banner->text() : QString();
        seen.keyboardInDialog = dialog && dialog->isVisible() && dialog->isAncestorOf(QApplication::focusWidget());
        const ProjectView *view = !hasQuit && window ? window->rootView()->projectView() : nullptr;
        seen.pageTakesInput = view && view->isEnabled();
        // A question still up is left with Cancel, the default.
        if (question())
            answer(QStringLiteral("Cancel"));
        disk.letGo.release(100);
        if (!hasQuit) {
            // Everything comes to its end: opens, hand-overs waiting for a dialog, then the export (after the project
            // has gone, if it went, so that an export stopped with its project is not written meanwhile).
            EXPECT_TRUE(QTest::qWaitFor([&] { return state->isSettled() && state->jobs().activeCount() <= 1; }));
            exportGate->release();
            EXPECT_TRUE(QTest::qWaitFor([&] { return state->jobs().activeCount() == 0; }));
            QCoreApplication::processEvents();
            noteQuestion();
        }
        seen.asked = asked;
        seen.told = told;
        seen.writingStored = writingStored;
        seen.exportWritten = QFileInfo::exists(rowFile(QStringLiteral("export.txt")));
        seen.handOverTaken = handOverTaken;
        seen.alert = state->presentedError().has_value();
        if (!hasQuit) {
            seen.shown = state->currentBundle() ? nameOf(state->currentBundle()->rootURL()) : QString();
            seen.reopen = nameOf(state->recentProjects().reopenPath);
            seen.recent = recentNames(state->recentProjects());
            return seen;
        }
        seen.shown = QStringLiteral("quit");
        disk.held.clear();
        stop();
        auto again = launch();
        seen.reopen = nameOf(again->recentProjects().reopenPath);
        seen.recent = recentNames(again->recentProjects());
        again->restoreLastProject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return again->isSettled(); }));
        seen.relaunch = again->currentBundle() ? nameOf(again->currentBundle()->rootURL()) : QString();
        return seen;
    }

    HeldDisk disk;
    QString rowFolder;
    const QString serverName = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<AppState> state;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SingleInstance> instance;
    // A Quillet of its own, started by a launch this one refused.
    std::unique_ptr<SingleInstance> other;
    std::unique_ptr<QObject> writer;
    bool refusing = false;
    bool writingStored = false;
    std::shared_ptr<std::counting_semaphore<>> exportGate = std::make_shared<std::counting_semaphore<>>(0);
    QPointer<QDialog> dialog;
    std::optional<bool> handOverTaken;
    QStringList asked;
    QStringList told;
    QPointer<QMessageBox> lastNoted;
    bool hasQuit = false;
    // A held request has stopped at the disk and waits to be let go.
    bool atDisk = false;
};

using S = Step;

TEST_F(ProjectLifecycleTest, EveryEventInEveryPhaseLeavesTheResearcherWithWhatTheyAskedFor)
{
    const QString none;
    const Row rows[] = {
        // The start window.
        { "start window × open", { S::openPilot }, O(pilot, pilot, { pilot }) },
        { "start window × create", { S::createHeld, S::release }, O(created, created, { created }) },
        { "start window × hand-over", { S::handOverPilot }, O(pilot, pilot, { pilot }).taken(true) },
        { "start window × bare hand-over", { S::handOverBare }, O(none, none, {}) },
        { "start window × escape", { S::escape }, O(none, none, {}) },
        { "start window × close", { S::closeProject }, O(none, none, {}) },
        { "start window × quit", { S::quit }, O(quit, none, {}).relaunches(none) },

        // A project shown, nothing under way.
        { "shown × open", { S::openWard, S::openPilot }, O(pilot, pilot, { pilot, ward }) },
        { "shown × the same project handed over",
          { S::openWard, S::handOverPilot, S::handOverPilot },
          O(pilot, pilot, { pilot, ward }).taken(true) },
        { "shown × bare hand-over", { S::openWard, S::handOverBare }, O(ward, ward, { ward }) },
        { "shown × escape", { S::openWard, S::escape }, O(ward, ward, { ward }) },
        { "shown × close", { S::openWard, S::closeProject }, O(none, none, { ward }) },
        { "shown × quit", { S::openWard, S::quit }, O(quit, ward, { ward }).relaunches(ward) },

        // A project with writing the store refuses, or an export being written: what would be lost is asked first.
        { "refused × open, discard",
          { S::openWard, S::refuseWriting, S::openPilot, S::answerDiscard },
          O(pilot, pilot, { pilot, ward }).asks({ discard }).stored(false) },
        { "refused × open, cancel",
          { S::openWard, S::refuseWriting, S::openPilot, S::answerCancel },
          O(ward, ward, { ward }).asks({ discard }).stored(false) },
        { "refused × open once the store takes it again",
          { S::openWard, S::refuseWriting, S::acceptWriting, S::openPilot },
          O(pilot, pilot, { pilot, ward }).stored(true) },
        { "refused × close, cancel",
          { S::openWard, S::refuseWriting, S::closeProject, S::answerCancel },
          O(ward, ward, { ward }).asks({ discard }) },
        { "refused × close, discard",
          { S::openWard, S::refuseWriting, S::closeProject, S::answerDiscard },
          O(none, none, { ward }).asks({ discard }).stored(false) },
        { "refused × quit, discard",
          { S::openWard, S::refuseWriting, S::quit, S::answerDiscard },
          O(quit, ward, { ward }).asks({ discard }).stored(false).relaunches(ward) },
        { "refused × quit, cancel",
          { S::openWard, S::refuseWriting, S::quit, S::answerCancel },
          O(ward, ward, { ward }).asks({ discard }) },
        { "export × open, stop",
          { S::openWard, S::exportRunning, S::openPilot, S::answerStopExport },
          O(pilot, pilot, { pilot, ward }).asks({ stopExport }).exported(false) },
        { "export × open, cancel",
          { S::openWard, S::exportRunning, S::openPilot, S::answerCancel },
          O(ward, ward, { ward }).asks({ stopExport }).exported(true) },
        // A3: nothing is stopped until every question of the leave is answered yes.
        { "export and refused × open, stop, then cancel",
          { S::openWard, S::exportRunning, S::refuseWriting, S::openPilot, S::answerStopExport, S::answerCancel },
          O(ward, ward, { ward }).asks({ stopExport, discard }).stored(false).exported(true) },
        { "export and refused × quit, stop, discard",
          { S::openWard, S::exportRunning, S::refuseWriting, S::quit, S::answerStopExport, S::answerDiscard },
          O(quit, ward, { ward }).asks({ stopExport, discard }).exported(false).relaunches(ward) },

        // A question is up.
        // A1: as a quit's question is up, a second launch's package is not taken (the launch opens it itself),
        // and the quit goes on; once the quit is called off, hand-overs are taken again.
        { "asking to quit × hand-over",
          { S::openWard, S::refuseWriting, S::quit, S::handOverPilot, S::answerDiscard },
          O(quit, ward, { ward }).asks({ discard }).taken(false).relaunches(ward) },
        { "asking to quit × hand-over, cancel",
          { S::openWard, S::refuseWriting, S::quit, S::handOverPilot, S::answerCancel, S::handOverPilot,
            S::answerDiscard },
          O(pilot, pilot, { pilot, ward }).asks({ discard, discard }).taken(true) },
        // The hand-over is the newest request: it takes the place of the one that asked.
        { "asking to open × hand-over, discard",
          { S::openWard, S::refuseWriting, S::openPilot, S::handOverHeld, S::answerDiscard, S::release },
          O(held, held, { held, ward }).asks({ discard }).taken(true) },
        { "asking to open × escape, cancel",
          { S::openWard, S::refuseWriting, S::openPilot, S::escape, S::answerCancel },
          O(ward, ward, { ward }).asks({ discard }) },

        // An open under way: the band names it.
        { "opening × open",
          { S::openWard, S::openHeld, S::openPilot },
          O(pilot, pilot, { pilot, held, ward }).bandSays("Opening \u201CPilot\u201D\u2026") },
        { "opening × the same package again",
          { S::openWard, S::openHeld, S::handOverHeld },
          O(held, held, { held, ward }).bandSays("Opening \u201CHeld\u201D\u2026").taken(true) },
        { "opening × create",
          { S::openWard, S::openHeld, S::createHeld, S::release, S::release },
          O(created, created, { created, held, ward }) },
        { "opening × bare hand-over",
          { S::openWard, S::openHeld, S::handOverBare },
          O(held, held, { held, ward }).bandSays("Opening \u201CHeld\u201D\u2026") },
        { "opening × escape", { S::openWard, S::openHeld, S::escape }, O(ward, ward, { ward }) },
        { "opening × close", { S::openWard, S::openHeld, S::closeProject }, O(none, none, { ward }) },
        { "opening × quit", { S::openWard, S::openHeld, S::quit }, O(quit, ward, { ward }).relaunches(ward) },
        { "opening × it lands", { S::openWard, S::openHeld, S::release }, O(held, held, { held, ward }) },
        { "opening × it fails", { S::openWard, S::openHeld, S::fail }, O(ward, ward, { ward }).alerts() },
        // A4: one leave, one question: a quit while the band shows asks nothing again, and quits.
        { "opening after discard × quit",
          { S::openWard, S::refuseWriting, S::openHeld, S::answerDiscard, S::quit },
          O(quit, ward, { ward }).asks({ discard }).stored(false).relaunches(ward) },

        // A create under way.
        { "creating × it lands", { S::openWard, S::createHeld, S::release }, O(created, created, { created, ward }) },
        // A5: the band names what is under way: the create, once the open waiting behind it is given up.
        { "creating × hand-over, escape",
          { S::openWard, S::createHeld, S::handOverPilot, S::escape },
          O(created, created, { created, ward }).bandSays("Creating \u201CNew\u201D\u2026").taken(true) },
        { "creating × escape",
          { S::openWard, S::createHeld, S::escape },
          O(created, created, { created, ward }).bandSays("Creating \u201CNew\u201D\u2026") },
        { "creating × close", { S::openWard, S::createHeld, S::closeProject }, O(none, none, { created, ward }) },
        // A6: a create quit before it lands is listed; the project shown stays the one to reopen.
        { "creating × quit",
          { S::openWard, S::createHeld, S::quit },
          O(quit, ward, { created, ward }).relaunches(ward) },

        // An open given up whose worker is still stopping: the project shown takes input again.
        { "giving up × open",
          { S::openWard, S::openHeld, S::escape, S::openPilot },
          O(pilot, pilot, { pilot, ward }).bandSays("Opening \u201CPilot\u201D\u2026") },
        { "giving up × the same package again",
          { S::openWard, S::openHeld, S::escape, S::handOverHeld },
          O(held, held, { held, ward }).bandSays("Opening \u201CHeld\u201D\u2026").taken(true) },
        { "giving up × escape", { S::openWard, S::openHeld, S::escape, S::escape }, O(ward, ward, { ward }) },
        { "giving up × close", { S::openWard, S::openHeld, S::escape, S::closeProject }, O(none, none, { ward }) },
        { "giving up × quit",
          { S::openWard, S::openHeld, S::escape, S::quit },
          O(quit, ward, { ward }).relaunches(ward) },
        { "giving up × refused, quit, cancel",
          { S::openWard, S::openHeld, S::escape, S::refuseWriting, S::quit, S::answerCancel },
          O(ward, ward, { ward }).asks({ discard }) },
        { "giving up × the worker returns",
          { S::openWard, S::openHeld, S::escape, S::release },
          O(ward, ward, { ward }) },

        // A create put aside by Close Project: it lands in Open Recent, not in the window.
        { "listing × open",
          { S::openWard, S::createHeld, S::closeProject, S::openPilot, S::release },
          O(pilot, pilot, { pilot, created, ward }) },
        { "listing × escape",
          { S::openWard, S::createHeld, S::closeProject, S::escape, S::release },
          O(none, none, { created, ward }) },
        { "listing × quit",
          { S::openWard, S::createHeld, S::closeProject, S::quit },
          O(quit, none, { created, ward }).relaunches(none) },

        // A launch naming a package, with the last project waiting to be reopened behind it.
        { "launch × it lands", { S::openWard, S::relaunchNamingHeld, S::release }, O(held, held, { held, ward }) },
        { "launch × it fails", { S::openWard, S::relaunchNamingHeld, S::fail }, O(ward, ward, { ward }).alerts() },
        // A7: Cancel gives up what was asked, the reopen that waited behind it included: the start window shows.
        { "launch × escape", { S::openWard, S::relaunchNamingHeld, S::escape }, O(none, ward, { ward }) },
        { "launch × open",
          { S::openWard, S::relaunchNamingHeld, S::openPilot, S::release },
          O(pilot, pilot, { pilot, held, ward }) },
        { "launch × quit", { S::openWard, S::relaunchNamingHeld, S::quit }, O(quit, ward, { ward }).relaunches(ward) },

        // A2: a launch naming nothing brings the window forward and wipes no package waiting for a dialog.
        { "dialog × hand-over, bare hand-over",
          { S::openWard, S::dialogOpen, S::handOverPilot, S::handOverBare, S::dialogClosed },
          O(pilot, pilot, { pilot, ward }).taken(true) },

        // The window and the desktop. A launch that names nothing while the quit's question is up is taken: the
        // question comes forward, and no second Quillet starts only to find the project held and drop it.
        { "asking to quit × bare hand-over",
          { S::openWard, S::refuseWriting, S::quit, S::handOverBare, S::answerDiscard },
          O(quit, ward, { ward }).asks({ discard }).taken(true).relaunches(ward) },
        // A second Quillet that finds the project to reopen held by another leaves it listed and to be reopened.
        { "launch × the project is open in another Quillet",
          { S::openWard, S::relaunchWhileWardHeldElsewhere },
          O(none, ward, { ward }) },
        // A package a launch was told was taken opens, now (as the dialog is answered) or at the next launch.
        { "dialog × hand-over, closed",
          { S::openWard, S::dialogOpen, S::handOverHeld, S::dialogClosed },
          O(held, held, { held, ward }).bandSays("Opening \u201CHeld\u201D\u2026").taken(true) },
        { "dialog × hand-over, closed, quit at once",
          { S::openWard, S::dialogOpen, S::handOverPilot, S::dialogClosed, S::quit },
          O(quit, pilot, { pilot, ward }).taken(true).relaunches(pilot) },
        { "dialog × hand-over, quit",
          { S::openWard, S::dialogOpen, S::handOverPilot, S::quit },
          O(quit, pilot, { pilot, ward }).taken(true).relaunches(pilot) },
        { "opening a hand-over × quit",
          { S::openWard, S::handOverHeld, S::quit },
          O(quit, held, { held, ward }).taken(true).relaunches(held) },
        // The name stays with the window that stays: a launch refused while the quit's question was up runs beside
        // it, and once that one quits, hand-overs still reach this window.
        { "asking to quit × a second Quillet, cancel, it quits",
          { S::openWard, S::refuseWriting, S::quit, S::secondLaunchPilot, S::answerCancel, S::otherQuits,
            S::handOverPilot, S::answerDiscard },
          O(pilot, pilot, { pilot, ward }).asks({ discard, discard }).taken(true) },
        // No question answers itself over another dialog: an export that fails while "Stop the Export?" is up is
        // told, and the leave goes on once the alert has been read.
        { "export failing × quit",
          { S::openWard, S::exportFailing, S::quit, S::exportEnds, S::answerAlert },
          O(quit, ward, { ward })
              .asks({ stopExport })
              .tells({ exportFailure + QStringLiteral(" over Ward Study") })
              .exported(false)
              .relaunches(ward) },
        { "export failing × open",
          { S::openWard, S::exportFailing, S::openPilot, S::exportEnds, S::answerAlert },
          O(pilot, pilot, { pilot, ward })
              .asks({ stopExport })
              .tells({ exportFailure + QStringLiteral(" over Ward Study") })
              .exported(false) },
        // An alert up as the page stops taking input still takes its answer; the question waits for it.
        { "refused, an alert up × quit",
          { S::openWard, S::refuseWriting, S::windowAlert, S::quit, S::answerAlert, S::answerDiscard },
          O(quit, ward, { ward })
              .asks({ discard })
              .tells({ screenFailure + QStringLiteral(" over Ward Study") })
              .relaunches(ward) },
        // An alert of the screen under the band takes its answer, and stays to be read if the project goes.
        { "opening × a screen's alert",
          { S::openWard, S::openHeld, S::screenAlert, S::answerAlert, S::escape },
          O(ward, ward, { ward }).tells({ screenFailure + QStringLiteral(" over Ward Study, opening") }) },
        { "opening × a screen's alert, it lands",
          { S::openWard, S::openHeld, S::screenAlert, S::release, S::answerAlert },
          O(held, held, { held, ward }).tells({ screenFailure + QStringLiteral(" over Held") }) },
        // Asking for the project already shown asks nothing: it opens again where it stands, export and all.
        { "export and refused × the project shown asked for again",
          { S::openWard, S::exportRunning, S::refuseWriting, S::openWardAgain },
          O(ward, ward, { ward }).exported(true) },
        { "refused × the project shown handed over",
          { S::openWard, S::refuseWriting, S::handOverWard },
          O(ward, ward, { ward }).taken(true) },
        // "Stop Export" stops it, there and then: the file is not written, however soon it would have ended.
        { "export × open, stop, the export would have ended first",
          { S::openWard, S::exportRunning, S::openHeld, S::answerStopExport, S::exportEnds, S::release },
          O(held, held, { held, ward }).asks({ stopExport }).exported(false) },
        // A create ends somewhere: listed, or its failure told.
        { "creating × quit, then it lands",
          { S::openWard, S::createHeld, S::quit, S::release },
          O(quit, ward, { created, ward }).relaunches(ward) },
        { "listing × it fails",
          { S::openWard, S::createHeld, S::closeProject, S::fail },
          O(none, none, { ward }).alerts() },
        // The keyboard stays in the dialog a launch brings forward.
        { "dialog × bare hand-over",
          { S::openWard, S::dialogOpen, S::handOverBare },
          O(ward, ward, { ward }).taken(true).keyboardStaysInDialog() },
        // One rule for what takes input: the page too takes none while a question is up.
        { "asking × the page",
          { S::openWard, S::refuseWriting, S::closeProject },
          O(ward, ward, { ward }).asks({ discard }).pageTakes(false) },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row on a world of its own: fresh packages, settings and windows.
        rowFolder = QString::fromUtf8(row.name);
        settings = std::make_unique<QSettings>(rowFile(QStringLiteral("settings.ini")), QSettings::IniFormat);
        for (const QString &name : { ward, pilot, held })
            make(name);
        writer.reset();
        refusing = writingStored = hasQuit = false;
        exportGate = std::make_shared<std::counting_semaphore<>>(0);
        handOverTaken.reset();
        asked.clear();
        told.clear();
        forgetTheDisk();

        const Outcome seen = play(row.steps);
        stop();
        if (testing::Test::HasFatalFailure())
            return;
        const Outcome &expected = row.expected;
        EXPECT_EQ(seen.shown.toStdString(), expected.shown.toStdString());
        EXPECT_EQ(seen.reopen.toStdString(), expected.reopen.toStdString());
        EXPECT_EQ(seen.recent.join(u'|').toStdString(), expected.recent.join(u'|').toStdString());
        EXPECT_EQ(seen.asked.join(u'|').toStdString(), expected.asked.join(u'|').toStdString());
        EXPECT_EQ(seen.alert, expected.alert);
        EXPECT_EQ(seen.band.toStdString(), expected.band.toStdString());
        EXPECT_EQ(seen.told.join(u'|').toStdString(), expected.told.join(u'|').toStdString());
        // Only what the row names is compared.
        const auto compare = [](const auto &seenValue, const auto &expectedValue) {
            if (expectedValue) {
                EXPECT_EQ(seenValue, expectedValue);
            }
        };
        compare(seen.writingStored, expected.writingStored);
        compare(seen.exportWritten, expected.exportWritten);
        compare(seen.handOverTaken, expected.handOverTaken);
        compare(seen.relaunch, expected.relaunch);
        compare(seen.keyboardInDialog, expected.keyboardInDialog);
        compare(seen.pageTakesInput, expected.pageTakesInput);
    }
}

} // namespace
