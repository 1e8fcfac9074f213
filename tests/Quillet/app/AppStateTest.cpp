/*
 * Drives the application state through whole sessions: create, open, close, quit and launch again,
 * with real packages in a temporary folder. Requests to open or create return before the work is
 * done, so the tests use landed() to wait for the outcome before they look at the bundle, the
 * alert or the recent list. Quitting is played by destroying the state at the end of a block; the
 * settings outlive it and carry the list and the project to reopen into the next launch. Two
 * substitute disks cover what a real one can't show reliably: refused writes and the thread a
 * package is looked at on.
 */
#include "AppTestSupport.h"

#include <app/Navigator.h>

#include <BrevaneData/ProjectReadOnlyError.h>
#include <BrevaneData/QProjectBundle.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>

#include <gmock/gmock.h>

#include <atomic>

namespace {

using QuilletTest::AppStateFixture;
using QuilletTest::landed;

// A disk on which this user may not change the packages, until told otherwise: meaningful whoever runs the test,
// root included, whom no permission bit keeps out.
class UnwritableDisk : public ProjectFileSystem
{
public:
    // No value means the package may be written; a reason makes it open for reading at most.
    std::optional<ProjectReadOnlyError::Reason> writeRefusal(const QString &) const override
    {
        if (writable)
            return std::nullopt;
        return ProjectReadOnlyError::Reason::noPermission;
    }

    // Changed by a test only while no open is under way, so one open sees one answer from start to
    // end.
    bool writable = false;
};

// The real disk, noting whether a package was looked at on the GUI thread.
class WatchedDisk : public ProjectFileSystem
{
public:
    bool exists(const QString &path) const override
    {
        // The application object lives on the GUI thread, so its thread is the one to compare
        // with. The flag is only ever raised, so one such look during a test is enough to be
        // noticed.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            touchedOnGuiThread = true;
        return ProjectFileSystem::exists(path);
    }

    // Mutable because exists() is const, and atomic because the job runner and the test may touch
    // it from different threads.
    mutable std::atomic<bool> touchedOnGuiThread = false;
};

class AppStateTest : public testing::Test, public AppStateFixture
{
protected:
    // Reads the settings directly instead of asking the state, so a test sees what the next launch
    // would find. The order is the stored one, newest first; a missing or unreadable value gives
    // an empty list.
    QStringList storedPaths()
    {
        QStringList paths;
        const QJsonObject stored
            = QJsonDocument::fromJson(settings->value(QStringLiteral("recentProjects.v1")).toByteArray()).object();
        for (const QJsonValue &entry : stored.value(QStringLiteral("entries")).toArray())
            paths.append(entry.toObject().value(QStringLiteral("path")).toString());
        return paths;
    }

    // For checks on keys beside the entries, above all whether "reopenPath" is there at all.
    QJsonObject storedObject()
    {
        return QJsonDocument::fromJson(settings->value(QStringLiteral("recentProjects.v1")).toByteArray()).object();
    }

    // Creates the package behind the state's back, so it is on disk but in no recent list until a
    // test opens it. The returned path is in the form the list stores, so it can be compared with
    // stored paths and with the root of an open bundle.
    QString makePackage(const QString &name)
    {
        const QString path = packagePath(name);
        Project project;
        project.title = name;
        QProjectBundle::create(path, project, QStringLiteral("0.1.0"));
        return RecentProjects::key(QUrl::fromLocalFile(path));
    }
};

TEST_F(AppStateTest, FreshStartHasNothingOpenAndNothingStored)
{
    auto state = launch();
    EXPECT_FALSE(state->currentBundle());
    EXPECT_TRUE(state->recentProjects().entries.isEmpty());
    EXPECT_FALSE(state->recentProjects().reopenPath);
    // With nothing recorded this must do nothing, and landed() still returns because no open was
    // started.
    state->restoreLastProject();
    landed(*state);
    EXPECT_FALSE(state->currentBundle());
}

TEST_F(AppStateTest, CreateThenQuitReopensTheProjectAtNextLaunch)
{
    const QString path = packagePath(QStringLiteral("Clinic Study"));
    // Declared outside the block because it has to outlive the first state and be compared after
    // the relaunch.
    QDateTime openedAt;
    {
        auto state = launch();
        // Attached before the request, so the single count covers the whole create: nothing is
        // announced when it starts, or twice when it lands.
        QSignalSpy bundleChanges(state.get(), &AppState::currentBundleChanged);
        ASSERT_TRUE(landed(*state, state->createProject(path)));
        EXPECT_EQ(bundleChanges.count(), 1);
        ASSERT_TRUE(state->currentBundle());
        EXPECT_EQ(state->currentBundle()->database().fetchProject()->title, QStringLiteral("Clinic Study"));
        EXPECT_EQ(state->currentBundle()->meta().appVersion, QStringLiteral("0.1.0"));
        const QString key = RecentProjects::key(QUrl::fromLocalFile(path));
        EXPECT_EQ(storedPaths(), QStringList { key });
        EXPECT_EQ(storedObject().value(QStringLiteral("reopenPath")).toString(), key);
        // "openedAt" is a number of seconds since 2001-01-01, as the list's JSON form has it.
        EXPECT_TRUE(storedObject()
                        .value(QStringLiteral("entries"))
                        .toArray()
                        .first()
                        .toObject()
                        .value(QStringLiteral("openedAt"))
                        .isDouble());
        openedAt = state->recentProjects().entries.first().openedAt;
    }
    auto restarted = launch();
    restarted->restoreLastProject();
    landed(*restarted);
    // Asserted, not expected, as the next line would otherwise dereference an empty bundle and
    // crash the test program.
    ASSERT_TRUE(restarted->currentBundle());
    EXPECT_EQ(restarted->currentBundle()->rootURL(), RecentProjects::key(QUrl::fromLocalFile(path)));
    // Reopening at launch records nothing: the entry keeps its time.
    EXPECT_EQ(restarted->recentProjects().entries.first().openedAt, openedAt);
}

TEST_F(AppStateTest, CloseThenQuitShowsTheWelcomeWindowWithTheProjectFirstInTheList)
{
    const QString key = makePackage(QStringLiteral("Nurses"));
    {
        auto state = launch();
        ASSERT_TRUE(landed(*state, state->openProject(key)));
        // A command still waiting when the project closes has no project left to act on, so
        // closing must drop it too.
        state->setPendingCommand(ProjectCommand::importRecording());
        state->closeProject();
        EXPECT_FALSE(state->currentBundle());
        EXPECT_FALSE(state->pendingCommand());
        // Only the note to reopen goes; the entry itself stays, which is why the relaunch below
        // shows the list and no project.
        EXPECT_FALSE(storedObject().contains(QStringLiteral("reopenPath")));
    }
    auto restarted = launch();
    restarted->restoreLastProject();
    landed(*restarted);
    EXPECT_FALSE(restarted->currentBundle());
    ASSERT_EQ(restarted->visibleRecentProjects().size(), 1);
    EXPECT_EQ(restarted->visibleRecentProjects().first().path, key);
}

TEST_F(AppStateTest, OpeningListsTheProjectUnderItsStoredTitleAtOnceAndAfterARelaunch)
{
    // The file name and the title differ on purpose: a name taken from the path would read
    // "ward-study" and fail below.
    const QString path = packagePath(QStringLiteral("ward-study"));
    Project project;
    project.title = QStringLiteral("Night Shift Nurses");
    QProjectBundle::create(path, project, QStringLiteral("0.1.0"));
    const QString key = RecentProjects::key(QUrl::fromLocalFile(path));
    {
        auto state = launch();
        QSignalSpy listChanges(state.get(), &AppState::recentProjectsChanged);
        ASSERT_TRUE(landed(*state, state->openProject(path)));
        // Path and title arrive in one change, so a menu built from the list does not show the
        // file name first.
        EXPECT_EQ(listChanges.count(), 1);
        EXPECT_EQ(state->recentProjectName(key), QStringLiteral("Night Shift Nurses"));
    }
    auto restarted = launch();
    // Nothing is opened in this second run, so the title can only come from the stored list.
    EXPECT_EQ(restarted->recentProjectName(key), QStringLiteral("Night Shift Nurses"));
}

TEST_F(AppStateTest, FailuresAlertAndKeepThePreviousState)
{
    auto state = launch();
    const QString first = packagePath(QStringLiteral("First"));
    ASSERT_TRUE(landed(*state, state->createProject(first)));
    // A copy taken before the failures, compared as a whole further down: a failed request may not
    // add, move or rename an entry.
    const RecentProjects recentsBefore = state->recentProjects();
    QSignalSpy bundleChanges(state.get(), &AppState::currentBundleChanged);
    QSignalSpy errors(state.get(), &AppState::presentedErrorChanged);

    // An item already at the chosen place.
    EXPECT_FALSE(landed(*state, state->createProject(first)));
    ASSERT_TRUE(state->presentedError());
    EXPECT_EQ(state->presentedError()->message,
              QStringLiteral("A project already exists at %1.").arg(QFileInfo(first).absoluteFilePath()));
    // Kept to show that the second failure brings an alert with a new id, not the first one with
    // its text changed.
    const QUuid firstAlert = state->presentedError()->id;

    // A folder that is no package.
    const QString notAPackage = folder.filePath(QStringLiteral("Empty.qproj"));
    // An empty folder with the right extension gets past a check of the name, and fails when the
    // package is read.
    QDir().mkpath(notAPackage);
    EXPECT_FALSE(landed(*state, state->openProject(notAPackage)));
    EXPECT_THAT(state->presentedError()->message.toStdString(), testing::HasSubstr("is missing meta.json"));
    EXPECT_NE(state->presentedError()->id, firstAlert);

    // The spies were attached after the first create, so these counts cover the two failures
    // alone: no bundle change, one alert each.
    EXPECT_EQ(bundleChanges.count(), 0);
    EXPECT_EQ(errors.count(), 2);
    EXPECT_EQ(state->currentBundle()->rootURL(), first);
    EXPECT_EQ(state->recentProjects(), recentsBefore);
    state->clearPresentedError();
    EXPECT_FALSE(state->presentedError());
}

// A large or busy package would freeze the window while its database opens and is brought up to date: that happens on
// the job runner, and what was shown stays shown until the project lands.
TEST_F(AppStateTest, PackagesAreCreatedAndOpenedOffTheGuiThreadAndShownWhenTheyLand)
{
    const WatchedDisk disk;
    // Built directly rather than with launch(), so that it works on the watching disk. The disk is
    // declared first and so is destroyed last.
    AppState state(*settings, disk);
    QSignalSpy bundleChanges(&state, &AppState::currentBundleChanged);
    const QString created = packagePath(QStringLiteral("Created"));
    // True here means that the request was taken up, not that the package exists; the two checks
    // after it see the state in between.
    ASSERT_TRUE(state.createProject(created));
    EXPECT_TRUE(state.isOpening());
    EXPECT_FALSE(state.currentBundle());
    ASSERT_TRUE(landed(state));
    EXPECT_EQ(state.currentBundle()->rootURL(), created);

    // Made without the watching disk, so creating it on this thread does not raise the flag.
    const QString other = makePackage(QStringLiteral("Other"));
    ASSERT_TRUE(state.openProject(other));
    // During the second open the first project is still the current one, so the window has
    // something to show throughout.
    EXPECT_EQ(state.currentBundle()->rootURL(), created);
    ASSERT_TRUE(landed(state));
    EXPECT_EQ(state.currentBundle()->rootURL(), other);
    // Bundle and session have to change together; a session left on the old root would write into
    // the wrong package.
    EXPECT_EQ(state.currentSession()->rootURL(), other);
    EXPECT_EQ(bundleChanges.count(), 2);
    EXPECT_FALSE(disk.touchedOnGuiThread);
}

// Two opens never race for a package: one asked for while another is under way waits for it and then goes ahead
// (of several waiting, the last counts); a close gives the open up, and nothing of it lands.
TEST_F(AppStateTest, AnOpenAskedForWhileAnotherIsUnderWayWaitsForItAndACloseGivesItUp)
{
    const QString first = makePackage(QStringLiteral("First"));
    const QString second = makePackage(QStringLiteral("Second"));
    const QString third = makePackage(QStringLiteral("Third"));
    auto state = launch();
    QSignalSpy bundleChanges(state.get(), &AppState::currentBundleChanged);
    // The first starts at once and the third waits. The second then takes the third's place in the
    // queue, so the third is never opened.
    ASSERT_TRUE(state->openProject(first));
    ASSERT_TRUE(state->openProject(third));
    EXPECT_EQ(state->openingName(), QStringLiteral("Third"));
    ASSERT_TRUE(landed(*state, state->openProject(second)));
    EXPECT_EQ(state->currentBundle()->rootURL(), second);
    // Two changes, one for the first and one for the second. The stored list agrees: the third is
    // absent.
    EXPECT_EQ(bundleChanges.count(), 2);
    EXPECT_EQ(storedPaths(), (QStringList { second, first }));

    // Asked again for the package on its way, the open request waits for it rather than starting over.
    ASSERT_TRUE(state->openProject(first));
    // Attached after the open was started, so it would count only a restart caused by the repeated
    // request.
    QSignalSpy openings(state.get(), &AppState::openingChanged);
    state->handleOpenRequest({ first });
    EXPECT_EQ(openings.count(), 0);

    state->closeProject();
    EXPECT_FALSE(state->isOpening());
    // Closing does not stop a job that is already running. It is left to finish here and its
    // result is delivered by processEvents(), so the checks below see a late result being dropped
    // and not one that has yet to arrive.
    ASSERT_TRUE(state->jobs().waitForIdle(30'000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->currentBundle());
    EXPECT_FALSE(state->presentedError());
    // The first would have moved to the front had its second open landed, so the unchanged order
    // shows that it did not.
    EXPECT_EQ(storedPaths(), (QStringList { second, first }));
    EXPECT_FALSE(state->recentProjects().reopenPath);
}

// A package that was created is the researcher's, whatever happened meanwhile: closed or quit before it landed, it
// is listed under Open Recent, never left on disk unlisted (where creating it again would say it exists).
TEST_F(AppStateTest, ACreateClosedOrQuitBeforeItLandsIsListed)
{
    const QString closed = packagePath(QStringLiteral("Closed Early"));
    const QString quit = packagePath(QStringLiteral("Quit Early"));
    {
        auto state = launch();
        ASSERT_TRUE(state->createProject(closed));
        EXPECT_TRUE(state->isCreating());
        state->closeProject();
        EXPECT_FALSE(state->isOpening());
        // Waits by running the event loop, so the job's result can be delivered while the test
        // waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->jobs().activeCount() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(state->currentBundle());
        // Unlike an abandoned open, an abandoned create is still recorded: the project is not
        // shown, but its entry is written.
        EXPECT_EQ(storedPaths(), QStringList { RecentProjects::key(QUrl::fromLocalFile(closed)) });

        // The block ends with this create under way, so destroying the state has to see it through
        // and record it before the settings are read below.
        ASSERT_TRUE(state->createProject(quit));
    }
    EXPECT_EQ(storedPaths(),
              (QStringList { RecentProjects::key(QUrl::fromLocalFile(quit)),
                             RecentProjects::key(QUrl::fromLocalFile(closed)) }));
    // Neither project was ever shown, so neither is noted as the one to reopen.
    EXPECT_FALSE(storedObject().contains(QStringLiteral("reopenPath")));
    auto again = launch();
    // Opening both shows that the packages were finished on disk, not just listed.
    for (const QString &made : { closed, quit })
        EXPECT_TRUE(landed(*again, again->openProject(made))) << made.toStdString();
}

// A save panel confirmed after its project window had gone has nothing of that window left to tell the researcher:
// the application's own alert does, under the failure's title.
TEST_F(AppStateTest, AFailureThatOutlivedItsWindowIsTheApplicationsAlert)
{
    auto state = launch();
    QSignalSpy errors(state.get(), &AppState::presentedErrorChanged);
    // The null window stands for the one that has gone. The alert is then expected on the state
    // launched above, which is why one has to exist first.
    Navigator::presentLateError(nullptr, QStringLiteral("Couldn't Export Quotes"),
                                QStringLiteral("The file couldn't be saved."));
    EXPECT_EQ(errors.count(), 1);
    ASSERT_TRUE(state->presentedError());
    EXPECT_EQ(state->presentedError()->title, QStringLiteral("Couldn't Export Quotes"));
    EXPECT_EQ(state->presentedError()->message, QStringLiteral("The file couldn't be saved."));
}

TEST_F(AppStateTest, RecentListKeepsTenNewestFirstWithoutDuplicates)
{
    auto state = launch();
    QStringList keys;
    // Eleven opens for a list of ten: Study 0, the oldest, falls off, and Study 10 to Study 1
    // remain in that order.
    for (int index = 0; index < 11; ++index) {
        keys.append(makePackage(QStringLiteral("Study %1").arg(index)));
        ASSERT_TRUE(landed(*state, state->openProject(keys.last())));
    }
    QStringList expected;
    for (int index = 10; index >= 1; --index)
        expected.append(keys[index]);
    EXPECT_EQ(storedPaths(), expected);

    // Opening a listed project again moves it to the front: Study 4, 10, 9 and so on, still ten
    // entries and no second Study 4.
    ASSERT_TRUE(landed(*state, state->openProject(keys[4])));
    expected.removeAll(keys[4]);
    expected.prepend(keys[4]);
    EXPECT_EQ(storedPaths(), expected);
    // The visible list stops at five, although ten are stored.
    EXPECT_EQ(state->visibleRecentProjects().size(), 5);
}

// Nobody asked for the reopen at launch: a project that is gone or no longer opens is dropped from the list
// without a word, and the start window shows.
TEST_F(AppStateTest, GonePackagesArePrunedAtLaunchAndAFailedReopenIsDroppedSilently)
{
    const QString kept = makePackage(QStringLiteral("Kept"));
    const QString gone = makePackage(QStringLiteral("Gone"));
    const QString broken = makePackage(QStringLiteral("Broken"));
    {
        // Opened in the order gone, kept, broken, so the stored list reads broken, kept, gone,
        // with broken as the project to reopen.
        auto state = launch();
        state->openProject(gone);
        landed(*state);
        state->openProject(kept);
        landed(*state);
        state->openProject(broken); // the one to reopen
        landed(*state);
    }
    QDir(gone).removeRecursively();
    // The folder stays, so pruning at launch keeps this entry. The failure shows only when the
    // package is opened, whereas the deleted one is recognised without trying.
    QFile::remove(broken + QStringLiteral("/meta.json"));

    auto restarted = launch();
    QStringList paths;
    for (const RecentProjects::Entry &entry : restarted->recentProjects().entries)
        paths.append(entry.path);
    // Checked before the reopen is tried: at this point only the deleted package has been dropped.
    EXPECT_EQ(paths, (QStringList { broken, kept }));

    QSignalSpy errors(restarted.get(), &AppState::presentedErrorChanged);
    restarted->restoreLastProject();
    landed(*restarted);
    EXPECT_FALSE(restarted->currentBundle());
    EXPECT_EQ(errors.count(), 0);
    // The failed reopen removes its own entry and the note to reopen it, so the following launch
    // does not try again.
    EXPECT_EQ(storedPaths(), QStringList { kept });
    EXPECT_FALSE(storedObject().contains(QStringLiteral("reopenPath")));
}

TEST_F(AppStateTest, AReopenedProjectThatIsGoneIsDroppedSilently)
{
    const QString moved = makePackage(QStringLiteral("Moved"));
    {
        auto quitting = launch();
        ASSERT_TRUE(landed(*quitting, quitting->openProject(moved))); // quit with it open
    }
    QDir(moved).removeRecursively();

    auto restarted = launch();
    // Pruning at launch already clears the note along with the entry, so the restore below has
    // nothing left to try.
    EXPECT_FALSE(restarted->recentProjects().reopenPath);
    restarted->restoreLastProject();
    landed(*restarted);
    EXPECT_FALSE(restarted->currentBundle());
    EXPECT_FALSE(restarted->presentedError());
    EXPECT_FALSE(restarted->isOpening());
}

TEST_F(AppStateTest, AnOlderProjectThatCannotBeWrittenReopensForReadingOrIsDropped)
{
    const UnwritableDisk disk;
    // Each row names the last migration its database has had. On a disk that can't be written no
    // further ones can run, so the outcome depends on whether the project can be read as it
    // stands.
    const struct
    {
        const char *lastMigration;
        bool opens;
    } rows[] = {
        { "v12_recording_lookups", true },
        { "v8_research_memos", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lastMigration);
        const QString old = packagePath(QStringLiteral("Old study"));
        // Both rows use the same path, so the package from the row before has to go first.
        QDir(old).removeRecursively();
        QProjectBundle::create(old, Project { QStringLiteral("Old study"), {}, {} }, QStringLiteral("0.1.0"));
        const QString databasePath = old + QStringLiteral("/project.sqlite");
        // The package was created with a current database; it is replaced below by one that stops
        // at the row's migration.
        QFile::remove(databasePath);
        {
            // The queue lives in this inner block so that the test's hold on the database ends
            // before the state opens the same file.
            auto queue = std::make_shared<DatabaseQueue>(databasePath);
            BrevaneDatabase::migrator().migrate(*queue, QString::fromUtf8(row.lastMigration));
            BrevaneDatabase::asIs(queue).saveProject(Project { QStringLiteral("Old study"), {}, {} });
        }
        // Quit with it open: recorded as the project to reopen, without opening (and so migrating) it here.
        RecentProjects recents;
        recents.recordOpened(QUrl::fromLocalFile(old), QDateTime::currentDateTimeUtc());
        settings->setValue(RecentProjects::defaultsKey, recents.toJson());

        // A fresh state on the unwritable disk plays the relaunch; it picks up the list written to
        // the settings just above.
        AppState restarted(*settings, disk);
        restarted.restoreLastProject();
        landed(restarted);
        if (row.opens) {
            ASSERT_TRUE(restarted.currentBundle());
            EXPECT_TRUE(restarted.currentBundle()->readOnly());
            EXPECT_FALSE(restarted.presentedError());
            EXPECT_EQ(restarted.currentBundle()->database().fetchProject()->title, QStringLiteral("Old study"));
        } else {
            // Reopened at launch it is dropped silently, like any that fails; opened by the researcher, it says what
            // to do.
            EXPECT_FALSE(restarted.currentBundle());
            EXPECT_FALSE(restarted.presentedError());
            EXPECT_TRUE(restarted.recentProjects().entries.isEmpty());
            // The list is empty by now, so the path is given directly, as when the researcher
            // picks the package in a dialog.
            EXPECT_FALSE(landed(restarted, restarted.openProject(old)));
            ASSERT_TRUE(restarted.presentedError());
            const std::string message = restarted.presentedError()->message.toStdString();
            EXPECT_THAT(message, testing::HasSubstr("is read-only"));
            // The end of the message is checked too, because it holds the instruction, not just
            // the reason.
            EXPECT_THAT(message,
                        testing::EndsWith("Copy the project to a folder you can write to and open it "
                                          "once there."));
        }
    }
}

TEST_F(AppStateTest, AProjectOpenedAgainAfterItBecameWritableSavesAgain)
{
    const QString key = makePackage(QStringLiteral("Archive"));
    UnwritableDisk disk;
    AppState state(*settings, disk);
    ASSERT_TRUE(landed(state, state.openProject(key)));
    ASSERT_TRUE(state.currentBundle()->readOnly());
    Project renamed { QStringLiteral("Renamed"), {}, {} };
    // The package itself could be written here; the refusal comes from what the disk answered when
    // the project was opened.
    EXPECT_THROW(state.currentSession()->saveProject(renamed), ProjectReadOnlyError);

    disk.writable = true;
    // Whether a project is read-only is settled as it opens, so the changed disk counts only after
    // this second open. openProject() does open the current package again, where
    // handleOpenRequest() leaves it alone.
    ASSERT_TRUE(landed(state, state.openProject(key)));
    EXPECT_FALSE(state.currentBundle()->readOnly());
    state.currentSession()->saveProject(renamed);
    EXPECT_EQ(state.currentBundle()->database().fetchProject()->title, QStringLiteral("Renamed"));

    disk.writable = false;
    // The same in the other direction: a project that could be saved a moment ago opens for
    // reading once the disk refuses.
    ASSERT_TRUE(landed(state, state.openProject(key)));
    EXPECT_TRUE(state.currentBundle()->readOnly());
    EXPECT_THROW(state.currentSession()->saveProject(Project {}), ProjectReadOnlyError);
}

TEST_F(AppStateTest, UnreadableStoredListStartsEmptyAndIsReplacedByTheNextWrite)
{
    // The time is text where the list's form has a number, so the entry can't be read. The stored
    // value must neither stop the launch nor survive the next write.
    settings->setValue(QStringLiteral("recentProjects.v1"),
                       QByteArray(R"({"entries":[{"path":"/somewhere.qproj","openedAt":"2024-01-01"}]})"));
    auto state = launch();
    EXPECT_TRUE(state->recentProjects().entries.isEmpty());
    const QString key = makePackage(QStringLiteral("Fresh"));
    ASSERT_TRUE(landed(*state, state->openProject(key)));
    EXPECT_EQ(storedPaths(), QStringList { key });
}

TEST_F(AppStateTest, OpenRequestTakesTheFirstPackageAndIgnoresTheOneAlreadyOpen)
{
    // Placed first in the request below, so the test shows that files which are no packages are
    // passed over, not that the first path is taken blindly.
    const QString textFile = folder.writeFile(QStringLiteral("notes.txt"), "notes");
    // The extension is in capitals to show that packages are recognised whatever the case.
    const QString upper = folder.filePath(QStringLiteral("B.QPROJ"));
    QProjectBundle::create(upper, Project { QStringLiteral("B"), {}, {} }, QStringLiteral("0.1.0"));
    const QString lower = makePackage(QStringLiteral("C"));

    auto state = launch();
    state->handleOpenRequest({ textFile, upper, lower });
    landed(*state);
    ASSERT_TRUE(state->currentBundle());
    EXPECT_EQ(state->currentBundle()->rootURL(), upper);

    // The same package through a symbolic link while it is open: nothing is reopened.
    const QString link = folder.filePath(QStringLiteral("link.qproj"));
    // The link has another path than the open project, so a plain comparison of the two strings
    // would open it again.
    ASSERT_TRUE(QFile::link(upper, link));
    QSignalSpy bundleChanges(state.get(), &AppState::currentBundleChanged);
    state->handleOpenRequest({ link });
    landed(*state);
    EXPECT_EQ(bundleChanges.count(), 0);
    // A request without any package in it leaves the open project as it is.
    state->handleOpenRequest({ textFile });
    landed(*state);
    EXPECT_EQ(bundleChanges.count(), 0);

    // Another package replaces the open one directly, keeping a pending command.
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::codebook()));
    state->handleOpenRequest({ lower });
    landed(*state);
    EXPECT_EQ(state->currentBundle()->rootURL(), lower);
    // Closing drops a pending command, but replacing one project by another does not, so a command
    // set before the switch reaches the new project.
    EXPECT_EQ(state->pendingCommand(), ProjectCommand::show(ProjectSidebarItem::codebook()));
    EXPECT_EQ(*state->recentProjects().reopenPath, lower);
}

TEST_F(AppStateTest, OpenRequestOpensThePackageOfAnyPathInsideIt)
{
    const QString package = makePackage(QStringLiteral("Nurses"));
    const QString media = package + QStringLiteral("/media/0A1B/original.m4a");
    QDir().mkpath(QFileInfo(media).path());
    // An empty file is enough, since only its place inside the package matters.
    QFile(media).open(QIODevice::WriteOnly);
    const struct
    {
        const char *name;
        QString path;
    } rows[] = {
        { "the package with the slash shell completion adds", package + QStringLiteral("/") },
        { "its database, as a file manager hands it over", package + QStringLiteral("/project.sqlite") },
        { "a file deeper inside it", media },
        { "a path with dots in it", package + QStringLiteral("/media/../meta.json") },
    };
    auto state = launch();
    for (const auto &row : rows) {
        // Without this every row after the first would find the package already open and pass
        // without opening anything.
        state->closeProject();
        // Each path is led back to the package that holds it. In the last row media/.. cancels
        // out, which leaves meta.json directly inside the package.
        state->handleOpenRequest({ row.path });
        landed(*state);
        ASSERT_TRUE(state->currentBundle()) << row.name;
        EXPECT_EQ(state->currentBundle()->rootURL(), package) << row.name;
        EXPECT_FALSE(state->presentedError()) << row.name;
    }
}

// The reopen at launch stands back only for a package handed over that did open: one that does not open is named in
// the alert, and the last project is reopened all the same.
TEST_F(AppStateTest, ALaunchNamingWhatDoesNotOpenSaysSoAndTheLastProjectIsReopened)
{
    const QString last = makePackage(QStringLiteral("Last"));
    {
        auto quitting = launch();
        ASSERT_TRUE(landed(*quitting, quitting->openProject(last))); // quit with it open
    }
    const QString plainFolder = folder.filePath(QStringLiteral("Interviews"));
    QDir().mkpath(plainFolder);
    const QString textFile = folder.writeFile(QStringLiteral("notes.txt"), "notes");
    const QString other = makePackage(QStringLiteral("Other"));

    // Each row is what the launch names, part of the alert expected and the project open at the
    // end. The settings carry over from row to row, so the row that opens the other project comes
    // last: from then on that one would be reopened.
    const struct
    {
        QString named;
        const char *alert;
        QString opened;
    } rows[] = {
        { plainFolder + QStringLiteral("/"), " is not a Quillet project.", last },
        { textFile, " is not a Quillet project.", last },
        { packagePath(QStringLiteral("Moved")), "was not found", last },
        { QString(), nullptr, last },
        { other, nullptr, other },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.named.toStdString());
        auto state = launch();
        // An empty argument follows the named one and must change nothing. The row without a name
        // launches with no arguments at all.
        state->launch(row.named.isEmpty() ? QStringList() : QStringList { row.named, QString() });
        // One launch may mean two opens in a row, the named package and then the last project, so
        // the wait is for nothing to be opening any more.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isOpening(); }));
        ASSERT_TRUE(state->currentBundle());
        EXPECT_EQ(state->currentBundle()->rootURL(), row.opened);
        if (row.alert) {
            ASSERT_TRUE(state->presentedError());
            EXPECT_THAT(state->presentedError()->message.toStdString(), testing::HasSubstr(row.alert));
        } else {
            EXPECT_FALSE(state->presentedError());
        }
    }
}

TEST_F(AppStateTest, PendingCommandNotifiesOnlyOnChange)
{
    auto state = launch();
    QSignalSpy changes(state.get(), &AppState::pendingCommandChanged);
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::codebook()));
    // An equal command built anew counts as no change, so commands are compared by value.
    state->setPendingCommand(ProjectCommand::show(ProjectSidebarItem::codebook()));
    EXPECT_EQ(changes.count(), 1);
    state->setPendingCommand(ProjectCommand::importRecording());
    state->setPendingCommand(std::nullopt);
    state->setPendingCommand(std::nullopt);
    // Of five calls three change something: to the codebook, to the import and to none. The
    // repeated command and the repeated clearing are silent.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(AppStateTest, ClearingTheMenuKeepsTheProjectOpenButForgetsIt)
{
    const QString key = makePackage(QStringLiteral("Open"));
    {
        auto state = launch();
        ASSERT_TRUE(landed(*state, state->openProject(key)));
        // Clearing also removes the note to reopen, though the project is still open; otherwise
        // the relaunch below would bring back what was just cleared.
        state->clearRecentProjects();
        EXPECT_TRUE(state->currentBundle());
        EXPECT_TRUE(state->visibleRecentProjects().isEmpty());
    }
    auto restarted = launch();
    restarted->restoreLastProject();
    landed(*restarted);
    EXPECT_FALSE(restarted->currentBundle());
}

TEST_F(AppStateTest, DeletedPackageLeavesTheVisibleListButStaysStoredUntilNextLaunch)
{
    const QString first = makePackage(QStringLiteral("First"));
    const QString second = makePackage(QStringLiteral("Second"));
    auto state = launch();
    state->openProject(first);
    landed(*state);
    state->openProject(second);
    landed(*state);
    state->closeProject();
    // Deleted while the application runs, so only the check made when the visible list is asked
    // for can leave it out.
    QDir(first).removeRecursively();
    ASSERT_EQ(state->visibleRecentProjects().size(), 1);
    EXPECT_EQ(state->visibleRecentProjects().first().path, second);
    // The stored entry outlives the deletion within this run; entries for missing packages are
    // removed at launch.
    EXPECT_EQ(state->recentProjects().entries.size(), 2);
}

TEST(AppStatePackageNameTest, TitleIsTheNameWithoutItsLastExtension)
{
    // The folder and the last extension go; an earlier dot belongs to the name, and a slash at the
    // end must not leave the name empty.
    EXPECT_EQ(AppState::packageName(QStringLiteral("/tmp/Untitled.qproj")), QStringLiteral("Untitled"));
    EXPECT_EQ(AppState::packageName(QStringLiteral("/tmp/Interviews.final.qproj")), QStringLiteral("Interviews.final"));
    EXPECT_EQ(AppState::packageName(QStringLiteral("/tmp/Clinic Study.qproj/")), QStringLiteral("Clinic Study"));
}

} // namespace
