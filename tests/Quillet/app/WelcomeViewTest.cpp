/*
 * Tests the start window from its row labels up to the panels and alerts shown over it. Tests that
 * need stored projects create them through AppState, wait for each with landed(), and close the
 * project before building the widget, which then starts with recent entries but nothing open.
 * Clicks and keys go to the widgets, and the outcome is read back from AppState: its current
 * bundle, its presented error or its panel signals. Paths are compared through
 * RecentProjects::key() where they come from the recent list, so both sides have the same form.
 */
#include "AppTestSupport.h"

#include <app/Navigator.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneColor.h>
#include <shell/MainWindow.h>
#include <shell/ProjectSavePanel.h>
#include <shell/RecentProjectRow.h>
#include <shell/RootView.h>
#include <shell/WelcomeView.h>

#include <BrevaneData/QProjectBundle.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

namespace {

TEST(RecentProjectRowTest, DayLabelNamesTodayAndYesterdayElseMonthAndDay)
{
    const QDate today(2026, 3, 10);
    // Noon on each day, so the label is decided by the date and not by a time close to midnight.
    const auto at = [](const QDate &day) { return QDateTime(day, QTime(12, 0)); };
    // The default locale belongs to the whole process. US English fixes the month names whatever
    // the machine uses, and the last line puts the system locale back; the EXPECT checks between
    // don't return early, so it's reached even when one fails.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RecentProjectRow::dayLabel(at(today), today), QStringLiteral("Today"));
    EXPECT_EQ(RecentProjectRow::dayLabel(at(today.addDays(-1)), today), QStringLiteral("Yesterday"));
    EXPECT_EQ(RecentProjectRow::dayLabel(at(QDate(2026, 3, 4)), today), QStringLiteral("Mar 4"));
    // The year is left out: March 2025 and March 2026 both read "Mar 4".
    EXPECT_EQ(RecentProjectRow::dayLabel(at(QDate(2025, 3, 4)), today), QStringLiteral("Mar 4"));
    // Tomorrow has no name of its own, so a date after today falls through to month and day.
    EXPECT_EQ(RecentProjectRow::dayLabel(at(QDate(2026, 3, 11)), today), QStringLiteral("Mar 11"));
    QLocale::setDefault(QLocale::system());
}

TEST(RecentProjectRowTest, NameAndFolderOfAPackage)
{
    // Only the last suffix is dropped, so a dot inside the project's name survives.
    EXPECT_EQ(AppState::packageName(QStringLiteral("/data/A.B.qproj")), QStringLiteral("A.B"));
    EXPECT_EQ(AppState::packageName(QStringLiteral("/data/Nurses.qproj")), QStringLiteral("Nurses"));
    // The label describes the folder that holds the package. Directly under home that leaves "~"
    // alone, with no trailing slash.
    EXPECT_EQ(RecentProjectRow::folderLabel(QDir::homePath() + QStringLiteral("/Nurses.qproj")), QStringLiteral("~"));
    EXPECT_EQ(RecentProjectRow::folderLabel(QDir::homePath() + QStringLiteral("/Studies/Nurses.qproj")),
              QStringLiteral("~/Studies"));
    // A package at the root still gets a folder, "/", rather than an empty label.
    EXPECT_EQ(RecentProjectRow::folderLabel(QStringLiteral("/Nurses.qproj")), QStringLiteral("/"));
}

// GoogleTest builds a new fixture object for each test, and each test launches its own state from
// it.
class WelcomeViewTest : public testing::Test, public QuilletTest::AppStateFixture
{
};

TEST_F(WelcomeViewTest, NoStoredProjectsMeansNoListAtAll)
{
    auto state = launch();
    WelcomeView view(*state);
    view.resize(1180, 760);
    view.show();
    EXPECT_EQ(view.recentProjectsList(), nullptr);
    EXPECT_EQ(view.findChildren<RecentProjectRow *>().size(), 0);
    // The whole window stands on the paper, not on the desktop's grey.
    const QImage picture = view.grab().toImage();
    const QColor paper = BrevaneColor::paper().current();
    // The points are in widget coordinates but the grabbed image is in device pixels, hence the
    // scaling: at a ratio of 2, (590, 40) reads pixel (1180, 80).
    for (const QPoint &point : { QPoint(4, 4), QPoint(4, 380), QPoint(1170, 750), QPoint(590, 40) })
        EXPECT_EQ(picture.pixelColor(point * picture.devicePixelRatio()).name().toStdString(),
                  paper.name().toStdString())
            << point.x() << "," << point.y();
}

TEST_F(WelcomeViewTest, ShowsTheFiveNewestPackagesThatStillExistAndOpensTheClickedOne)
{
    auto state = launch();
    QStringList keys;
    for (int index = 0; index < 7; ++index) {
        const QString path = packagePath(QStringLiteral("Study %1").arg(index));
        ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(path)));
        // Prepending mirrors newest first: after seven rounds keys[0] is Study 6 and keys[6] is
        // Study 0.
        keys.prepend(RecentProjects::key(QUrl::fromLocalFile(path)));
    }
    state->closeProject();
    // The two most recent are gone: the next five existing ones move up, in stored order.
    QDir(keys[0]).removeRecursively();
    QDir(keys[1]).removeRecursively();

    // Built after the two folders are removed, so Study 4 down to Study 0 remain and row i matches
    // keys[i + 2].
    WelcomeView view(*state);
    view.resize(1180, 760);
    view.show();
    const QList<RecentProjectRow *> rows = view.findChildren<RecentProjectRow *>();
    ASSERT_EQ(rows.size(), 5);
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(rows[index]->entry().path, keys[index + 2]);
        EXPECT_EQ(rows[index]->toolTip(), keys[index + 2]);
    }
    EXPECT_THAT(view.findChild<QLabel *>(QStringLiteral("recentProjectsHint"))->text().toStdString(),
                testing::HasSubstr(QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText).toStdString()));

    // The tint follows the pointer row by row.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent straight to the row, so the result doesn't depend on where the real pointer is.
    // sendEvent delivers before it returns, and the hover state can be checked at once.
    QCoreApplication::sendEvent(rows[1], &enter);
    EXPECT_TRUE(rows[1]->isHovered());
    EXPECT_FALSE(rows[0]->isHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rows[1], &leave);
    EXPECT_FALSE(rows[1]->isHovered());

    QTest::mouseClick(rows[2], Qt::LeftButton);
    ASSERT_TRUE(QuilletTest::landed(*state));
    // Row 2 is keys[4], which is Study 2: 6, 5, 4, 3, 2 counting from the newest.
    EXPECT_EQ(RecentProjects::key(QUrl::fromLocalFile(state->currentBundle()->rootURL())), keys[4]);
}

TEST_F(WelcomeViewTest, ButtonsAskForTheirPanelsAndAFailedOpenKeepsTheEntry)
{
    auto state = launch();
    const QString path = packagePath(QStringLiteral("Broken"));
    ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(path)));
    state->closeProject();
    // The package folder stays, so its row is still listed, but without this file the open fails.
    QFile::remove(path + QStringLiteral("/meta.json"));

    WelcomeView view(*state);
    view.resize(1180, 760);
    view.show();
    // The view stands alone here, with no main window around it; its buttons are judged by the
    // signals the state emits.
    QSignalSpy newPanels(state.get(), &AppState::newProjectPanelRequested);
    QSignalSpy openPanels(state.get(), &AppState::openProjectPanelRequested);
    QTest::mouseClick(view.newProjectButton(), Qt::LeftButton);
    QTest::mouseClick(view.openProjectButton(), Qt::LeftButton);
    EXPECT_EQ(newPanels.count(), 1);
    EXPECT_EQ(openPanels.count(), 1);

    const QList<RecentProjectRow *> rows = view.findChildren<RecentProjectRow *>();
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    EXPECT_FALSE(QuilletTest::landed(*state));
    EXPECT_FALSE(state->currentBundle());
    EXPECT_TRUE(state->presentedError());
    // Failing to open isn't the same as being gone: the entry stays in the list.
    EXPECT_EQ(state->recentProjects().entries.size(), 1);
}

TEST_F(WelcomeViewTest, RecentProjectsAreReachedAndOpenedFromTheKeyboardAndKeepTheirHeight)
{
    auto state = launch();
    QStringList paths;
    for (int index = 0; index < 5; ++index) {
        // Newest first again, so paths.at(1) is Study 3, the project the second row must open.
        paths.prepend(packagePath(QStringLiteral("Study %1").arg(index)));
        ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(paths.first())));
    }
    state->closeProject();

    WelcomeView view(*state);
    // A short window: the rows keep their height and the page scrolls instead.
    view.resize(700, 540);
    view.show();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null and the key clicks would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const QList<RecentProjectRow *> rows = view.findChildren<RecentProjectRow *>();
    ASSERT_EQ(rows.size(), 5);
    for (RecentProjectRow *row : rows)
        EXPECT_GE(row->height(), row->sizeHint().height());

    view.newProjectButton()->setFocus();
    // Each Tab goes to whatever holds the focus now, so the walk checks the real chain: new, open,
    // first row, second row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.openProjectButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rows.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows.at(1));
    QTest::keyClick(rows.at(1), Qt::Key_Return);
    ASSERT_TRUE(QuilletTest::landed(*state));
    EXPECT_EQ(RecentProjects::key(QUrl::fromLocalFile(state->currentBundle()->rootURL())),
              RecentProjects::key(QUrl::fromLocalFile(paths.at(1))));
}

TEST_F(WelcomeViewTest, ANewProjectIsNeverMadeInsideAnotherOrOverOne)
{
    auto state = launch();
    const QString outer = packagePath(QStringLiteral("Outer"));
    ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(outer)));
    state->closeProject();
    // Starts the refusals with no error showing, so the one checked next belongs to the nested
    // attempt.
    state->clearPresentedError();

    EXPECT_FALSE(QuilletTest::landed(*state, state->createProject(outer + QStringLiteral("/Inner.qproj"))));
    ASSERT_TRUE(state->presentedError());
    EXPECT_THAT(state->presentedError()->message.toStdString(), testing::HasSubstr("inside another project"));
    // The refusal must come before anything is written, leaving no trace inside the outer package.
    EXPECT_FALSE(QFileInfo::exists(outer + QStringLiteral("/Inner.qproj")));
    EXPECT_FALSE(QuilletTest::landed(*state, state->createProject(outer)));
    EXPECT_THAT(state->presentedError()->message.toStdString(), testing::HasSubstr("already exists"));

    // The panel: typing the name of an existing project refuses it instead of browsing into it.
    ProjectSavePanel panel;
    QSignalSpy chosen(&panel, &ProjectSavePanel::packageChosen);
    panel.setDirectory(QFileInfo(outer).path());
    panel.selectFile(QStringLiteral("Outer.qproj"));
    panel.show();
    // Calling accept() stands in for confirming the dialog. It has to return while the alert is
    // still up, so the alert can't run an event loop of its own that waits for an answer.
    panel.accept();
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(panel.isVisible());
    auto *alert = panel.findChild<QMessageBox *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Create Project"));
    alert->close();
    // Typed without a suffix; the panel adds .qproj before it reports the path. The count of
    // exactly one also shows that the refused attempt reported nothing.
    panel.selectFile(QStringLiteral("Fresh"));
    panel.accept();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QFileInfo(outer).path() + QStringLiteral("/Fresh.qproj"));
}

TEST_F(WelcomeViewTest, NewProjectIsAskedForInThePanelThatRefusesInPlace)
{
    auto state = launch();
    const QString outer = packagePath(QStringLiteral("Outer"));
    ASSERT_TRUE(QuilletTest::landed(*state, state->createProject(outer)));
    state->closeProject();

    MainWindow window(*state);
    window.show();
    state->presentNewProjectPanel();
    // Looked up right after the request with no event processing between, so the window must
    // create the panel as a child of its own while the request is being handled.
    auto *panel = window.findChild<ProjectSavePanel *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());

    // A taken place is refused while the panel stays open; the start window never hears of it.
    panel->setDirectory(QFileInfo(outer).path());
    panel->selectFile(QStringLiteral("Outer.qproj"));
    panel->accept();
    EXPECT_TRUE(panel->isVisible());
    // The refusal belongs to the panel alone. An error in the state would mean that creation had
    // been tried and had failed there.
    EXPECT_FALSE(state->presentedError());
    EXPECT_FALSE(state->currentBundle());
    for (QMessageBox *alert : panel->findChildren<QMessageBox *>())
        alert->close();

    panel->selectFile(QStringLiteral("Fresh"));
    panel->accept();
    // The panel's choice started the creation, not this test, so landed() gets only the state to
    // wait on.
    ASSERT_TRUE(QuilletTest::landed(*state));
    EXPECT_EQ(state->currentBundle()->rootURL(), QFileInfo(outer).path() + QStringLiteral("/Fresh.qproj"));
}

// An export confirmed after its project window had gone reports its failure over the start window, under its own
// title, and the alert goes when read.
TEST_F(WelcomeViewTest, AFailureThatOutlivedItsWindowShowsOverTheStartWindow)
{
    auto state = launch();
    RootView root(*state);
    root.show();
    // The null first argument stands for the project window that has gone, so the message has to
    // reach the root view another way.
    Navigator::presentLateError(nullptr, QStringLiteral("Couldn't Export Quotes"),
                                QStringLiteral("The file couldn't be saved."));
    QMessageBox *alert = root.openErrorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Export Quotes"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("The file couldn't be saved."));
    // One failure gives one alert, not a second copy from the state's own error.
    EXPECT_EQ(root.findChildren<QMessageBox *>().size(), 1);
    // Pressing OK has to clear the error held in the state too, not just hide the box.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(state->presentedError());
}

} // namespace
