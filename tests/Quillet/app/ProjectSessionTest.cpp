#include "../ModelChecks.h"
#include "../ProjectFixture.h"

#include <app/KeptDrafts.h>
#include <app/LatestRead.h>
#include <app/ProjectSession.h>
#include <design/BrevaneText.h>
#include <shell/MainWindow.h>
#include <shell/ProjectCommands.h>
#include <shell/ProjectSidebarModel.h>
#include <shell/ProjectSidebarView.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RecentProjectRow.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>
#include <shell/WelcomeView.h>

#include <BrevaneData/QProjectBundle.h>
#include <BrevaneData/SqliteError.h>
#include <BrevaneData/SqliteStatement.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Counts what a model tells its views, to check that a change is told once and as narrowly as it can be; Qt's
// model tester checks that what it tells agrees with its rows.
struct ModelSpies
{
    explicit ModelSpies(QAbstractItemModel *model)
        : changed(model, &QAbstractItemModel::dataChanged)
        , inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , reset(model, &QAbstractItemModel::modelReset)
    {
        QuilletTest::checkModel(model);
    }

    // {dataChanged, rowsInserted, rowsRemoved, modelReset} since the last look.
    std::array<qsizetype, 4> take()
    {
        const std::array<qsizetype, 4> counts { changed.count(), inserted.count(), removed.count(), reset.count() };
        changed.clear();
        inserted.clear();
        removed.clear();
        reset.clear();
        return counts;
    }

    QSignalSpy changed;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
};

using Counts = std::array<qsizetype, 4>;
constexpr Counts oneChange { 1, 0, 0, 0 };
constexpr Counts nothing { 0, 0, 0, 0 };

class ProjectSessionTest : public testing::Test, public QuilletTest::ProjectFixture
{
protected:
    ProjectSessionTest()
        : ProjectFixture(QStringLiteral("Nurses"), true)
    { }

    Recording addRecording(const QString &name)
    {
        Recording recording = newRecording(name);
        recording.durationSeconds = 30;
        return add(recording);
    }

    QList<Segment> addLines(const Recording &recording, const QStringList &texts)
    {
        return addTranscript(recording.id, lines(recording, texts));
    }

    // One second a line, each word timed across its line.
    static QList<Segment> lines(const Recording &recording, const QStringList &texts)
    {
        QList<Segment> lines = newLines(recording.id, texts, 0, 1, 1);
        for (Segment &line : lines) {
            for (const QString &word : line.text.split(QLatin1Char(' ')))
                line.words.append(Word { word, line.start, line.end });
        }
        return lines;
    }
};

TEST_F(ProjectSessionTest, ARecordingRenameReachesTheSidebarTheScreenAndTheWindowOnce)
{
    const Recording ward = addRecording(QStringLiteral("Ward A"));
    addRecording(QStringLiteral("Ward B"));
    ProjectView view(*state, std::make_unique<ProjectViewState>(*state, session()));
    view.resize(1180, 760);
    view.show();
    ASSERT_TRUE(QuilletTest::settle(session()));
    view.state().openRecording(ward.id);
    QWidget *screen = view.router()->currentScreen();
    auto *screenTitle = screen->findChild<BrevaneText *>(QStringLiteral("recordingTitle"));
    ASSERT_NE(screenTitle, nullptr);
    EXPECT_EQ(screenTitle->text(), QStringLiteral("Ward A"));

    ModelSpies sidebar(view.sidebar()->model());
    QSignalSpy windowRecordings(&view.state(), &ProjectViewState::recordingsChanged);

    // Another screen renames it through the session (the editor's toolbar does, for instance).
    Recording renamed = *store().fetchRecording(ward.id);
    renamed.displayName = QStringLiteral("Ward A, nights");
    session().updateRecording(renamed);
    QuilletTest::settle(session());

    EXPECT_EQ(windowRecordings.count(), 1);
    EXPECT_EQ(sidebar.take(), oneChange);
    EXPECT_EQ(view.sidebar()->indexFor(ProjectSidebarItem::recording(ward.id)).data().toString(),
              QStringLiteral("Ward A, nights"));
    // The screen showing it keeps its state and shows the new name.
    EXPECT_EQ(view.router()->currentScreen(), screen);
    EXPECT_EQ(screenTitle->text(), QStringLiteral("Ward A, nights"));

    // A write that fails changes nothing and tells nobody.
    Recording missing = renamed;
    missing.id = QUuid::createUuid();
    EXPECT_ANY_THROW(session().updateRecording(missing));
    EXPECT_EQ(windowRecordings.count(), 1);
    EXPECT_EQ(sidebar.take(), nothing);
}

// A rename reaches the window's title at once, and the name the window shows for the project while it opens next
// time; the lists of recent projects name the package (two of one name tell apart by their folders, shown with it).
TEST_F(ProjectSessionTest, AProjectRenameReachesTheWindowTitleWhileTheRecentListsNameThePackage)
{
    MainWindow window(*state);
    window.show();
    ProjectView *view = window.rootView()->projectView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Nurses"));

    view->state().renameProject(QStringLiteral("Night Nurses"));
    QuilletTest::settle(session());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Night Nurses"));
    window.commands()->rebuildOpenRecent();
    QAction *item = window.commands()->openRecentMenu()->actions().at(0);
    EXPECT_EQ(item->text(), QStringLiteral("Nurses"));
    EXPECT_EQ(item->toolTip(), session().rootURL());
    EXPECT_TRUE(window.commands()->openRecentMenu()->toolTipsVisible());

    state->closeProject();
    const QList<RecentProjectRow *> rows = window.rootView()->findChildren<RecentProjectRow *>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->findChild<BrevaneText *>(QStringLiteral("recentProjectName"))->text(),
              QStringLiteral("Nurses"));
    // The next launch still knows it under its title.
    const auto relaunched = launch();
    EXPECT_EQ(relaunched->recentProjectName(relaunched->visibleRecentProjects().first().path),
              QStringLiteral("Night Nurses"));
}

// The window and its screens go a turn of the event loop after their project: a result already on its way must not
// reach a screen then, which would read on through the session that is gone.
TEST_F(ProjectSessionTest, WorkStartedForTheProjectEndsWithIt)
{
    addRecording(QStringLiteral("Ward A"));
    QObject screen;
    int delivered = 0;
    int ended = 0;
    Job *read = session().read(
        &screen, [](const BrevaneDatabase &store) { return store.fetchAllRecordings().size(); },
        [&](qsizetype) { ++delivered; });
    Job *work = session().start(
        &screen, [](const JobContext &) { return 1; }, [&](int) { ++delivered; });
    for (Job *job : { read, work })
        QObject::connect(job, &Job::ended, &screen, [&] { ++ended; });
    ASSERT_TRUE(state->jobs().waitForIdle(10000)); // both results are queued now

    state->closeProject();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(screen.findChildren<Job *>().isEmpty());
}

// Statements of many steps each, one after another, as a long read of a large study runs them, until `done` answers
// true or a few seconds have passed.
void readAtLength(SqliteConnection &db, const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        SqliteStatement steps = db.prepare(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT count(*) FROM n");
        steps.step();
    }
}

qint64 codeCount(SqliteConnection &db)
{
    SqliteStatement count = db.prepare("SELECT count(*) FROM code");
    count.step();
    return count.integer(0);
}

// The researcher's own write, made through the session on the window's thread, waits for no run of a read: not even
// of one that a worker's write stopped before and that now keeps its place against workers.
TEST_F(ProjectSessionTest, TheResearchersWriteStopsAReadThatKeepsItsPlaceAgainstWorkers)
{
    DatabaseQueue &queue = *store().dbQueue();
    // The read keeps its place from the first time it gives way to a worker.
    queue.setReadGivesWayFor(std::chrono::milliseconds(0));
    std::atomic<int> runs = 0;
    std::atomic<bool> written = false;
    qint64 counted = -1;
    std::thread reader([&] {
        counted = queue.read([&](SqliteConnection &db) {
            ++runs;
            runs.notify_all();
            readAtLength(db, [&] { return written.load(); });
            return codeCount(db);
        });
    });
    runs.wait(0);
    std::thread worker([&] { store().insertCode(newCode(QStringLiteral("Handover"))); });
    worker.join();
    for (int seen = runs; seen < 2; seen = runs)
        runs.wait(seen);
    session().insertCode(newCode(QStringLiteral("Night shift")));
    written = true;
    reader.join();

    // The run that ended began after the window's write.
    EXPECT_EQ(counted, 2);
}

// A screen that asks for a newer read replaces the one before, and the store drops that one where it runs: the newer
// read does not wait for it to end.
TEST_F(ProjectSessionTest, AReadReplacedByANewerOneIsStoppedWhereItRuns)
{
    QObject screen;
    LatestRead latest;
    std::atomic<bool> begun = false;
    bool readToItsEnd = false;
    int failure = SQLITE_OK;
    int delivered = 0;
    latest.start(
        session(), &screen,
        [&](const BrevaneDatabase &database) {
            try {
                database.dbQueue()->read([&](SqliteConnection &db) {
                    begun = true;
                    begun.notify_all();
                    readAtLength(db, [] { return false; });
                    readToItsEnd = true;
                });
            } catch (const SqliteError &error) {
                failure = error.resultCode();
                throw;
            }
            return 1;
        },
        [&](int which) { delivered = which; });
    begun.wait(false);
    latest.start(
        session(), &screen, [](const BrevaneDatabase &database) { return 2 + int(database.fetchAllCodes().size()); },
        [&](int which) { delivered = which; });

    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered != 0; }));
    EXPECT_EQ(delivered, 2);
    EXPECT_TRUE(state->jobs().waitForIdle(10000));
    EXPECT_FALSE(readToItsEnd);
    EXPECT_EQ(failure, SQLITE_INTERRUPT);
}

// A memo's text, as an editor that lets go of it hands it to the session's kept drafts.
struct MemoText
{
    QUuid id;
    QString body;

    bool operator==(const MemoText &) const = default;
};

// An editor that lets go of its writing as the project is about to close (its screen going meanwhile) hands it to
// the kept drafts and has nothing left of its own. The kept drafts are tried after every editor, whichever was made
// first: the writing is stored, or counted as not stored, never dropped.
TEST_F(ProjectSessionTest, WritingHandedOverAsTheProjectIsAboutToCloseIsStoredOrCountedNeverDropped)
{
    const struct
    {
        const char *order;
        bool keptKindFirst;
    } orders[] = { { "kept drafts first, then the editor", true }, { "the editor first, then kept drafts", false } };
    const struct
    {
        const char *when;
        bool storeRefuses;
        bool asSessionCloses;
    } moments[] = {
        { "asked before the project closes", false, false },
        { "asked before the project closes, the store refusing", true, false },
        { "as the session closes", false, true },
    };
    for (const auto &order : orders) {
        for (const auto &moment : moments) {
            SCOPED_TRACE(std::string(order.order) + ", " + moment.when);
            if (!state->currentSession()) {
                ASSERT_TRUE(QuilletTest::landed(*state, state->openProject(packagePath(QStringLiteral("Nurses")))));
            }
            ProjectSession &open = session();
            const QString package = open.rootURL();
            const ResearchMemo memo
                = add(newMemo(QStringLiteral("Handovers"), QStringLiteral("Stored"), QDateTime::currentDateTimeUtc()));
            const MemoText typed { memo.id, QStringLiteral("Typed, then let go of") };
            const auto keptMemoText = [](ProjectSession &session) -> KeptDrafts<MemoText> & {
                return KeptDrafts<MemoText>::of(
                    session, QStringLiteral("testMemoText"), [](ProjectSession &storing, const MemoText &text) {
                        storing.updateResearchMemo(text.id, [&](ResearchMemo &stored) { stored.body = text.body; });
                        return true;
                    });
            };
            if (order.keptKindFirst)
                keptMemoText(open);
            QObject editor;
            bool handedOver = false;
            open.addPendingWriting(&editor, [&, typed] {
                if (!std::exchange(handedOver, true))
                    keptMemoText(open).keep(typed.id, typed);
                return true;
            });
            if (!order.keptKindFirst)
                keptMemoText(open);
            if (moment.storeRefuses)
                execute("CREATE TRIGGER refuse_memos BEFORE UPDATE ON research_memo BEGIN SELECT "
                        "RAISE(ABORT, 'disk is full'); END");

            if (moment.asSessionCloses) {
                state->closeProject();
                ASSERT_FALSE(state->currentSession());
                EXPECT_TRUE(handedOver);
                EXPECT_EQ(QProjectBundle::open(package).database().fetchResearchMemo(memo.id)->body, typed.body);
                continue;
            }
            EXPECT_EQ(open.storePendingWriting(), !moment.storeRefuses);
            EXPECT_TRUE(handedOver);
            EXPECT_EQ(store().fetchResearchMemo(memo.id)->body,
                      moment.storeRefuses ? QStringLiteral("Stored") : typed.body);
            if (moment.storeRefuses) {
                // Still kept: tried again, and stored, once the store takes it.
                execute("DROP TRIGGER refuse_memos");
                EXPECT_TRUE(open.storePendingWriting());
                EXPECT_EQ(store().fetchResearchMemo(memo.id)->body, typed.body);
            }
            // The next case starts from a session of its own, with no kind of kept writing made yet.
            state->closeProject();
        }
    }
}

} // namespace

namespace {

class ProjectChangesTest : public ProjectSessionTest
{
};

TEST_F(ProjectChangesTest, WritesOfOneTurnAreAnnouncedOnceAndEachWriterCanLeaveOutItsOwn)
{
    const Recording ward = addRecording(QStringLiteral("Ward A"));
    QList<ProjectChanges> announced;
    QObject::connect(&session(), &ProjectSession::changed,
                     [&](const ProjectChanges &changes) { announced.append(changes); });
    QObject screen;
    Recording renamed = ward;
    renamed.displayName = QStringLiteral("Ward A, nights");
    session().updateRecording(renamed);
    {
        const ProjectSession::OwnWrite own(&screen);
        session().commitTranscriptionResult(ward.id, lines(ward, { QStringLiteral("We stay") }), {}, {});
    }
    EXPECT_TRUE(announced.isEmpty()); // not while the writers' own calls run
    ASSERT_TRUE(QuilletTest::settle(session()));

    ASSERT_EQ(announced.size(), 1);
    const ProjectChanges &changes = announced.first();
    EXPECT_EQ(changes.writeCount(), 2);
    EXPECT_EQ(changes.all().recordingIds(), QSet<QUuid> { ward.id });
    EXPECT_TRUE(changes.touches(StoreTable::recording | StoreTable::segment));
    // The screen that wrote the lines hears only of the rename someone else made.
    const ChangeSet others = changes.excluding(&screen);
    EXPECT_EQ(others.tables(), StoreTables(StoreTable::recording));
    EXPECT_EQ(changes.excluding(nullptr), changes.all());

    // A job's write arrives on the window's thread, once.
    announced.clear();
    const QUuid codeId = QUuid::createUuid();
    session().jobs().start(&screen, [store = session().storeForJobs(), codeId](const JobContext &) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        store.insertCode(Code { codeId, QUuid(), QStringLiteral("Night shifts"), QStringLiteral("#336699"), QString(),
                                std::nullopt, now, now });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.isEmpty(); }, 10000));
    ASSERT_TRUE(QuilletTest::settle(session()));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().all().codeIds(), QSet<QUuid> { codeId });
}

TEST_F(ProjectChangesTest, AFinishedTranscriptionUpdatesTheWindowOnce)
{
    const Recording ward = addRecording(QStringLiteral("Ward A"));
    ProjectViewState window(*state, session());
    window.loadProject();
    ASSERT_TRUE(QuilletTest::settle(session()));
    QSignalSpy recordings(&window, &ProjectViewState::recordingsChanged);
    QSignalSpy statistics(&window, &ProjectViewState::dashboardStatsChanged);

    // Recording, lines, speakers and coding in one write, as a finished run stores them.
    addLines(ward, { QStringLiteral("We stay for each other") });
    ASSERT_TRUE(QuilletTest::settle(session()));
    EXPECT_EQ(recordings.count(), 1);
    EXPECT_EQ(statistics.count(), 1);
}

} // namespace
