#include "../ModelChecks.h"
#include "../ProjectFixture.h"

#include <app/ProjectSession.h>
#include <design/BrevaneText.h>
#include <models/CodeTreeModel.h>
#include <models/ProjectListModels.h>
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

#include <QMenu>
#include <QSignalSpy>

#include <gmock/gmock.h>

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
constexpr Counts oneInsert { 0, 1, 0, 0 };
constexpr Counts oneRemoval { 0, 0, 1, 0 };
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

TEST_F(ProjectSessionTest, ARecordingRenameReachesTheSidebarTheScreenAndTheListsOnce)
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

    RecordingListModel recordings(session());
    ModelSpies list(&recordings);
    ModelSpies sidebar(view.sidebar()->model());
    QSignalSpy windowRecordings(&view.state(), &ProjectViewState::recordingsChanged);

    // Another screen renames it through the session (the editor's toolbar does, for instance).
    Recording renamed = *session().fetchRecording(ward.id);
    renamed.displayName = QStringLiteral("Ward A, nights");
    session().updateRecording(renamed);
    QuilletTest::settle(session());

    EXPECT_EQ(windowRecordings.count(), 1);
    EXPECT_EQ(list.take(), oneChange);
    EXPECT_EQ(recordings.index(recordings.rowOf(ward.id)).data().toString(), QStringLiteral("Ward A, nights"));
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
    EXPECT_EQ(list.take(), nothing);
}

TEST_F(ProjectSessionTest, AProjectRenameReachesTheWindowTitleTheWelcomeListAndOpenRecent)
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
    EXPECT_EQ(window.commands()->openRecentMenu()->actions().at(0)->text(), QStringLiteral("Night Nurses"));

    state->closeProject();
    const QList<RecentProjectRow *> rows = window.rootView()->findChildren<RecentProjectRow *>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->findChild<BrevaneText *>(QStringLiteral("recentProjectName"))->text(),
              QStringLiteral("Night Nurses"));
    // The next launch still lists it under its title.
    const auto relaunched = launch();
    EXPECT_EQ(relaunched->recentProjectName(relaunched->visibleRecentProjects().first().path),
              QStringLiteral("Night Nurses"));
}

TEST_F(ProjectSessionTest, ListModelsTellTheirViewsOnlyWhatChanged)
{
    FindingListModel findings(session());
    MemoListModel memos(session());
    QuestionListModel questions(session());
    ModelSpies findingSpies(&findings);
    ModelSpies memoSpies(&memos);
    ModelSpies questionSpies(&questions);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    Finding finding { QUuid::createUuid(),
                      QStringLiteral("Trust is earned"),
                      QStringLiteral("Claim"),
                      std::nullopt,
                      Finding::Status::developing,
                      now,
                      now };
    session().insertFinding(finding);
    QuilletTest::settle(session());
    EXPECT_EQ(findingSpies.take(), (Counts { 0, 0, 0, 1 })); // the first row of an empty list resets it
    Finding second = finding;
    second.id = QUuid::createUuid();
    second.title = QStringLiteral("Night shifts isolate");
    session().insertFinding(second);
    QuilletTest::settle(session());
    EXPECT_EQ(findingSpies.take(), oneInsert);
    finding.title = QStringLiteral("Trust is earned slowly");
    session().updateFinding(finding);
    QuilletTest::settle(session());
    EXPECT_EQ(findingSpies.take(), oneChange);
    EXPECT_EQ(findings.index(findings.rowOf(finding.id)).data().toString(), QStringLiteral("Trust is earned slowly"));
    session().deleteFinding(second.id);
    QuilletTest::settle(session());
    EXPECT_EQ(findingSpies.take(), oneRemoval);
    // Findings changed; the memo and question lists heard nothing of it except what a finding delete touches.
    EXPECT_EQ(questionSpies.take(), nothing);

    ResearchQuestion question { QUuid::createUuid(), QStringLiteral("Why do nurses stay?"), QString(), now, now };
    session().insertResearchQuestion(question);
    QuilletTest::settle(session());
    EXPECT_EQ(questionSpies.take(), (Counts { 0, 0, 0, 1 }));
    EXPECT_EQ(findingSpies.take(), nothing);
    EXPECT_EQ(memoSpies.take(), nothing);
}

TEST_F(ProjectSessionTest, TheTranscriptModelFollowsItsRecordingAndTheCodebookItsTree)
{
    const Recording ward = addRecording(QStringLiteral("Ward A"));
    const Recording other = addRecording(QStringLiteral("Ward B"));
    const QList<Segment> lines = addLines(ward, { QStringLiteral("We stay for each other"), QStringLiteral("Yes") });
    addLines(other, { QStringLiteral("Elsewhere") });

    TranscriptLineModel transcript(session(), ward.id);
    ASSERT_EQ(transcript.rowCount(), 2);
    ModelSpies lineSpies(&transcript);
    const SegmentSplitResult split = session().splitSegmentCapturingUndo(lines[0].id, 7);
    QuilletTest::settle(session());
    // The left part changed, the right part came in, and the line after them was renumbered to make room.
    EXPECT_EQ(lineSpies.take(), (Counts { 2, 1, 0, 0 }));
    EXPECT_EQ(transcript.index(1).data().toString(), QStringLiteral("for each other"));
    session().restoreStructuralSnapshot(split.snapshot);
    QuilletTest::settle(session());
    // The undo changes the left part back and removes the right; the line after keeps its new number.
    EXPECT_EQ(lineSpies.take(), (Counts { 1, 0, 1, 0 }));
    // Another recording's edit does not touch this one.
    const QList<Segment> otherLines = session().fetchRecordingSegments(other.id);
    Segment edited = otherLines.first();
    edited.text = QStringLiteral("Elsewhere, later");
    session().updateSegment(edited);
    QuilletTest::settle(session());
    EXPECT_EQ(lineSpies.take(), nothing);

    CodeTreeModel tree(session());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Code parent { QUuid::createUuid(),
                        QUuid(),
                        QStringLiteral("Belonging"),
                        QStringLiteral("#4c7a6b"),
                        QString(),
                        std::nullopt,
                        now,
                        now };
    Code child {
        QUuid::createUuid(), QUuid(), QStringLiteral("Team"), QStringLiteral("#aa5533"), QString(), parent.id, now, now
    };
    session().insertCode(parent);
    QuilletTest::settle(session());
    session().insertCode(child);
    QuilletTest::settle(session());
    ASSERT_EQ(tree.rowCount(), 1);
    const QModelIndex parentIndex = tree.index(0, 0);
    ASSERT_EQ(tree.rowCount(parentIndex), 1);
    EXPECT_EQ(tree.index(0, 0, parentIndex).data().toString(), QStringLiteral("Team"));
    EXPECT_EQ(tree.parent(tree.indexOf(child.id)), parentIndex);

    ModelSpies treeSpies(&tree);
    child.name = QStringLiteral("Team spirit");
    session().updateCode(child);
    QuilletTest::settle(session());
    EXPECT_EQ(treeSpies.take(), oneChange);
    session().setCodeParent(child.id, std::nullopt);
    QuilletTest::settle(session());
    EXPECT_EQ(treeSpies.take(), (Counts { 0, 0, 0, 1 }));
    EXPECT_EQ(tree.rowCount(), 2);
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
