// The window's thread makes no reads of the project while it shows a screen: every screen reads on the job runner,
// so a large study never freezes it. The store's queue reports each read transaction as it begins; the walk below
// shows every place of the sidebar, and the first row of the list screens, and counts the reads made on this thread.
#include "../memos/InquiryFixture.h"

#include <app/ProjectSession.h>
#include <shell/MainWindow.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>

#include <BrevaneData/DatabaseQueue.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>

#include <atomic>

using namespace QuilletTest;

namespace {

std::atomic<int> windowThreadReads { 0 };

void countWindowThreadReads()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++windowThreadReads;
}

class WindowThreadReadsTest : public testing::Test, public InquiryFixture
{
protected:
    WindowThreadReadsTest()
    {
        const ResearchQuestion question = addQuestion(QStringLiteral("How do nurses hand over a shift?"));
        const Finding finding = addFinding(QStringLiteral("Handovers run late"), question.id);
        const QList<CodeAssignment> coded = addCodedInterview(
            QStringLiteral("Interview 01"),
            { QStringLiteral("We hand over at the bedside."), QStringLiteral("It always runs late.") });
        link(finding, coded[0]);
        setCaseLabel(lastRecording.id, QStringLiteral("P01"));
        addMemo(QStringLiteral("Late handovers"), 1, QStringLiteral("Every ward says so."));
        settle(session());
        // From here on, every read the window's thread makes is counted.
        windowThreadReads = 0;
        DatabaseQueue::setReadObserver(&countWindowThreadReads);
    }
    ~WindowThreadReadsTest() override { DatabaseQueue::setReadObserver(nullptr); }

    // Shows `destination`, waits for its reads to land and its layout to settle, and then does the same for the
    // first row of each list it shows. Returns the reads this thread made meanwhile.
    int readsShowing(const ProjectSidebarItem &destination)
    {
        const int before = windowThreadReads;
        ProjectView *project = window.rootView()->projectView();
        project->state().setSelection(destination);
        settle(session());
        QCoreApplication::processEvents();
        QWidget *screen = project->router()->currentScreen();
        if (screen) {
            for (QAbstractItemView *list : screen->findChildren<QAbstractItemView *>()) {
                if (!list->isVisible() || !list->model() || list->model()->rowCount() == 0)
                    continue;
                list->setCurrentIndex(list->model()->index(0, 0));
                settle(session());
                QCoreApplication::processEvents();
            }
        }
        return windowThreadReads - before;
    }

    MainWindow window { *state };
};

TEST_F(WindowThreadReadsTest, EveryScreenReadsOffTheWindowsThread)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle(session());
    QCoreApplication::processEvents();
    EXPECT_EQ(windowThreadReads, 0) << "opening the project window";

    const ProjectSidebarItem places[]
        = { ProjectSidebarItem::researchHome(),      ProjectSidebarItem::recording(lastRecording.id),
            ProjectSidebarItem::interviewProfiles(), ProjectSidebarItem::caseComparison(),
            ProjectSidebarItem::researchMemos(),     ProjectSidebarItem::researchQuestions(),
            ProjectSidebarItem::codebook(),          ProjectSidebarItem::findings(),
            ProjectSidebarItem::browseByCode(),      ProjectSidebarItem::semanticSearch(),
            ProjectSidebarItem::exports(),           ProjectSidebarItem::privacyDashboard(),
            ProjectSidebarItem::researchHome() };
    for (const ProjectSidebarItem &place : places) {
        const int reads = readsShowing(place);
        QWidget *screen = window.rootView()->projectView()->router()->currentScreen();
        EXPECT_EQ(reads, 0) << (screen ? screen->metaObject()->className() : "no screen");
    }
}

} // namespace
