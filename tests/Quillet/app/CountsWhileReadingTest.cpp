// A count a screen has not read yet is not shown as 0: while the project is being read (for seconds in a large
// study) a screen shows an en dash, its own loading wording or nothing where a count will be. The walk holds the
// store, so that no read lands, and shows the screens with counts: Research Home, both case comparisons, the
// research questions, the findings with the evidence review queue, Browse by Code and every tab of Reports & Exports.
#include "../HeldStore.h"
#include "../memos/InquiryFixture.h"

#include <app/ProjectSession.h>
#include <shell/MainWindow.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using namespace QuilletTest;

namespace {

class CountsWhileReadingTest : public testing::Test, public InquiryFixture
{
protected:
    CountsWhileReadingTest()
    {
        const ResearchQuestion question = addQuestion(QStringLiteral("How do nurses hand over a shift?"));
        const Finding finding = addFinding(QStringLiteral("Handovers run late"), question.id);
        const QList<CodeAssignment> coded = addCodedInterview(
            QStringLiteral("Interview 01"),
            { QStringLiteral("We hand over at the bedside."), QStringLiteral("It always runs late.") });
        link(finding, coded[0]);
        setCaseLabel(lastRecording.id, QStringLiteral("P01"));
        settle(session());
    }
};

// The texts under `root` that read as a count of zero: "0", "0 codes", "0 findings · 2 excerpts", a CSV's "Total,0",
// in labels, buttons and their tooltips, text views (previews and reports) and in the rows of lists (what they show
// and what they tell assistive tools).
std::vector<std::string> zeroCounts(QWidget *root)
{
    static const QRegularExpression zero(QStringLiteral("(^|[\\s,])0([\\s,]|$)"));
    std::vector<std::string> texts;
    const auto take = [&](const QString &text) {
        if (zero.match(text.trimmed()).hasMatch())
            texts.push_back(text.toStdString());
    };
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            take(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            take(button->text());
            take(button->toolTip());
        } else if (auto *text = qobject_cast<QTextEdit *>(widget))
            take(text->toPlainText());
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            take(plain->toPlainText());
        else if (auto *list = qobject_cast<QAbstractItemView *>(widget); list && list->model()) {
            for (int row = 0; row < std::min(list->model()->rowCount(list->rootIndex()), 50); ++row) {
                const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
                take(index.data(Qt::DisplayRole).toString());
                take(index.data(Qt::AccessibleDescriptionRole).toString());
            }
        }
    }
    return texts;
}

QWidget *visibleButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

QWidget *sheetTitled(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
        for (QWidget *child : widget->findChildren<QWidget *>()) {
            if (child->isWindow() && child->isVisible() && child->windowTitle() == title)
                return child;
        }
    }
    return nullptr;
}

TEST_F(CountsWhileReadingTest, NoScreenShowsACountOfZeroBeforeItHasReadIt)
{
    HeldStore held(*store().dbQueue());
    MainWindow window(*state);
    window.resize(1180, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ProjectView *project = window.rootView()->projectView();
    ASSERT_NE(project, nullptr);
    bool byQuestion = false;
    int exportTabs = 0;
    QWidget *queueSheet = nullptr;

    struct Place
    {
        const char *name;
        ProjectSidebarItem item;
        // What the researcher does there next, before the counts are looked at again; gives what it opened.
        std::function<QWidget *(QWidget *screen)> then;
    };
    const QList<Place> places {
        { "Research Home", ProjectSidebarItem::researchHome(), {} },
        { "Case Comparison", ProjectSidebarItem::caseComparison(),
          [&](QWidget *screen) -> QWidget * {
              for (QTabBar *scopes : screen->findChildren<QTabBar *>()) {
                  for (int tab = 0; tab < scopes->count(); ++tab) {
                      if (scopes->tabText(tab) == QStringLiteral("By Question")) {
                          QTest::mouseClick(scopes, Qt::LeftButton, {}, scopes->tabRect(tab).center());
                          byQuestion = scopes->currentIndex() == tab;
                      }
                  }
              }
              return nullptr;
          } },
        { "Research Questions", ProjectSidebarItem::researchQuestions(), {} },
        { "Evidence Review", ProjectSidebarItem::findings(),
          [&](QWidget *screen) -> QWidget * {
              QWidget *review = visibleButton(screen, QStringLiteral("Review Evidence"));
              if (review)
                  QTest::mouseClick(review, Qt::LeftButton);
              QTest::qWait(50);
              queueSheet = sheetTitled(QStringLiteral("Evidence Review"));
              return queueSheet;
          } },
        { "Browse by Code", ProjectSidebarItem::browseByCode(), {} },
        { "Reports & Exports", ProjectSidebarItem::exports(),
          [&](QWidget *screen) -> QWidget * {
              // Every tab, each looked at as it is shown; back on the first tab for what follows.
              auto *sections = screen->findChild<QTabBar *>();
              const int first = sections ? sections->currentIndex() : 0;
              for (int tab = 0; sections && tab < sections->count(); ++tab) {
                  SCOPED_TRACE(sections->tabText(tab).toStdString());
                  QTest::mouseClick(sections, Qt::LeftButton, {}, sections->tabRect(tab).center());
                  QTest::qWait(50);
                  exportTabs += sections->currentIndex() == tab;
                  EXPECT_THAT(zeroCounts(screen), testing::IsEmpty());
              }
              if (sections)
                  QTest::mouseClick(sections, Qt::LeftButton, {}, sections->tabRect(first).center());
              return nullptr;
          } },
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        if (QWidget *open = QApplication::activeModalWidget())
            QTest::keyClick(open, Qt::Key_Escape);
        project->state().setSelection(place.item);
        QTest::qWait(50);
        QWidget *screen = project->router()->currentScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_THAT(zeroCounts(screen), testing::IsEmpty());
        if (!place.then)
            continue;
        QWidget *opened = place.then(screen);
        QTest::qWait(50);
        EXPECT_THAT(zeroCounts(opened ? opened : screen), testing::IsEmpty());
    }
    EXPECT_TRUE(byQuestion) << "the comparison by question was shown";
    EXPECT_EQ(exportTabs, 6) << "every tab of Reports & Exports was shown";
    ASSERT_NE(queueSheet, nullptr) << "the review queue opened";

    // Once the reads land, the counts are shown.
    held.release();
    ASSERT_TRUE(settle(session()));
    QWidget *exports = project->router()->currentScreen();
    const auto shows = [](QWidget *root, const QString &text) {
        const QList<QLabel *> labels = root->findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(),
                           [&](const QLabel *label) { return label->isVisible() && label->text() == text; });
    };
    EXPECT_TRUE(shows(exports, QStringLiteral("2"))) << "the coded recordings";
}

} // namespace
