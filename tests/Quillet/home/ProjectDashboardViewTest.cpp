/*
 * Drives the research home as a user would, with clicks on its buttons and list rows, and checks
 * where the project window ends up. Each test fills a store, opens a window state over it and
 * places the page in a visible host widget. The page is replaced when the statistics change, so
 * buttons and labels are looked up again after each refresh instead of being kept.
 */
#include "Quillet/ModelChecks.h"
#include "Quillet/StudyFixture.h"

#include <app/ScreenFamilies.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneText.h>
#include <design/FittedListView.h>
#include <home/ProjectDashboardView.h>
#include <home/QuestionPulseDelegate.h>
#include <home/ResearchHomeState.h>

#include <QPointer>
#include <QTest>

namespace {

class ProjectDashboardViewTest : public QuilletTest::StudyFixture
{
protected:
    // Creates the page through ScreenFamilies and not by its constructor, so the choice of screen
    // is tested too; another widget type would make the cast null. Host and page are shown at a
    // fixed size because the clicks below need laid-out geometry.
    ProjectDashboardView *buildHome(ProjectViewState &window)
    {
        QWidget *screen = ScreenFamilies::researchHome(
            ScreenContext { session(), window, ProjectSidebarItem::researchHome() }, &host);
        host.resize(1100, 900);
        host.show();
        auto *home = qobject_cast<ProjectDashboardView *>(screen);
        QuilletTest::checkModelsUnder(home);
        home->resize(host.size());
        home->show();
        return home;
    }

    // Searches the current page on each call. A missing label gives a text that matches no
    // expectation, so the test fails with a readable difference instead of a null pointer.
    QString textOf(ProjectDashboardView *home, const char *name)
    {
        auto *label = home->widget()->findChild<BrevaneText *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }

    QWidget host;
};

TEST_F(ProjectDashboardViewTest, TheCodedSampleLeadsToTheStudyFrameThenToAFirstFinding)
{
    auto window = openWindow();
    window->seedSampleProject();
    settle();
    ProjectDashboardView *home = buildHome(*window);
    ASSERT_TRUE(home->button(QStringLiteral("nextStepButton")));
    EXPECT_EQ(home->button(QStringLiteral("nextStepButton"))->text(), QStringLiteral("Define Study Frame"));
    // Interviews, transcripts and excerpts have begun with the sample; the stage still open is the
    // finding.
    EXPECT_EQ(textOf(home, "stageCount"), QStringLiteral("3/4"));
    EXPECT_TRUE(home->button(QStringLiteral("prepareExportsButton"))->isEnabled());
    EXPECT_TRUE(home->button(QStringLiteral("pulseWriteFindingButton"))->isEnabled());
    EXPECT_FALSE(home->button(QStringLiteral("defineStudyFrameButton"))); // every interview is transcribed
    QTest::mouseClick(home->button(QStringLiteral("nextStepButton")), Qt::LeftButton);
    EXPECT_TRUE(window->isEditingStudyFrame());
    window->setEditingStudyFrame(false);

    // With a finding and its evidence the pulse offers the finding; one interview leaves nothing to compare.
    ASSERT_TRUE(window->saveStudyFrame({ QStringLiteral("How do teams hand over?"), QString(), QString() }));
    const QList<CodeAssignment> excerpts = store().fetchAllCodeAssignments();
    const Finding finding = addFinding(QStringLiteral("Handover lists travel"));
    link(finding, excerpts.first());
    // The finding and its link went straight into the store, so the window has to recompute before
    // the page can show them.
    window->refreshDashboardStats();
    settle();
    EXPECT_EQ(home->button(QStringLiteral("nextStepButton"))->text(), QStringLiteral("Capture an analytic memo"));
    EXPECT_EQ(textOf(home, "pulseHeadline"), QStringLiteral("Handover lists travel"));
    ASSERT_TRUE(home->button(QStringLiteral("compareCasesButton")));
    // The sample holds a single interview, and a comparison needs at least two.
    EXPECT_FALSE(home->button(QStringLiteral("compareCasesButton"))->isEnabled());
    QTest::mouseClick(home->button(QStringLiteral("openFindingButton")), Qt::LeftButton);
    EXPECT_EQ(window->pendingFindingId(), finding.id);
    EXPECT_EQ(window->selection(), ProjectSidebarItem::findings());
}

// A thread row opens the finding it asks to review, and a recording row opens that recording.
TEST_F(ProjectDashboardViewTest, RowsOfThreadsAndRecordingsOpenWhatTheyName)
{
    const Recording ward = addRecording(QStringLiteral("Ward"), RecordingStatus::transcribed, 1);
    addRecording(QStringLiteral("Clinic"), RecordingStatus::transcribed, 5);
    const ResearchQuestion question = addQuestion(QStringLiteral("What travels between shifts?"));
    const Finding finding = addFinding(QStringLiteral("Lists travel"), question.id);
    addQuestion(QStringLiteral("Who decides?"), 1);
    auto window = openWindow();
    ProjectDashboardView *home = buildHome(*window);

    auto *threads = home->widget()->findChild<FittedListView *>(QStringLiteral("questionList"));
    ASSERT_TRUE(threads);
    ASSERT_EQ(threads->model()->rowCount(), 2);
    auto *delegate = qobject_cast<QuestionPulseDelegate *>(threads->itemDelegate());
    const QModelIndex first = threads->model()->index(0, 0);
    // The second question has no finding, so there is nothing to review. Its index is paired with
    // the first row's rectangle on purpose: the missing link must come from the data and not from
    // the geometry.
    EXPECT_TRUE(delegate->reviewRect(threads->visualRect(first), threads->model()->index(1, 0)).isNull());
    // The review link is painted by the delegate and is no widget, so the test asks for its
    // rectangle and clicks the centre in the viewport.
    const QRect review = delegate->reviewRect(threads->visualRect(first), first);
    ASSERT_FALSE(review.isNull());
    QTest::mouseClick(threads->viewport(), Qt::LeftButton, {}, review.center());
    EXPECT_EQ(window->pendingFindingId(), finding.id);

    // The click above led to the findings, so the window is brought back before the recordings are
    // tried.
    window->setSelection(ProjectSidebarItem::researchHome());
    auto *recent = home->widget()->findChild<FittedListView *>(QStringLiteral("recentRecordings"));
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->model()->rowCount(), 2);
    EXPECT_EQ(recent->model()->index(1, 0).data().toString(), QStringLiteral("Ward")); // latest change first
    QTest::mouseClick(recent->viewport(), Qt::LeftButton, {},
                      recent->visualRect(recent->model()->index(1, 0)).center());
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(ward.id));
}

TEST_F(ProjectDashboardViewTest, CardsAreBuiltOnceTheStatisticsArriveAndAgainOnlyWhenTheyChange)
{
    addRecording(QStringLiteral("Ward"));
    // Built by hand instead of with openWindow(), so that the page can be looked at between
    // loading the project and the arrival of its statistics.
    auto window = std::make_unique<ProjectViewState>(*state, session());
    window->loadProject();
    ProjectDashboardView *home = buildHome(*window);
    // Drawn before its statistics, every count would read zero.
    EXPECT_EQ(home->button(QStringLiteral("nextStepButton")), nullptr);

    settle();
    ASSERT_TRUE(home->button(QStringLiteral("nextStepButton")));
    EXPECT_EQ(textOf(home, "corpusCounts"), QStringLiteral("0 codes \u00b7 0 accepted excerpts"));
    // A QPointer turns null when the page is deleted. A plain pointer could equal a new page that
    // happens to be allocated at the same address and hide the rebuild.
    const QPointer<QWidget> page = home->widget();
    window->refreshDashboardStats();
    settle();
    // Equal statistics must leave the page in place; replacing it would throw away widget state
    // such as focus for nothing.
    EXPECT_EQ(home->widget(), page.data());

    addCode();
    window->refreshDashboardStats();
    settle();
    EXPECT_NE(home->widget(), page.data());
    EXPECT_EQ(textOf(home, "corpusCounts"), QStringLiteral("1 code \u00b7 0 accepted excerpts"));
}

} // namespace
