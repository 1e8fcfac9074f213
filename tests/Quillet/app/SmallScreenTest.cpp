// The list-and-detail screens in the window a 1024 by 700 screen gives: its inside is 1008 by 652 once the window
// manager's frame is on. Every pane wraps or scrolls up and down; none is cut at its right edge or scrolls sideways.
#include "../PointerInput.h"
#include "../memos/InquiryFixture.h"
#include "AppTestSupport.h"

#include <app/ProjectSession.h>
#include <cases/CaseComparisonState.h>
#include <cases/CaseComparisonView.h>
#include <cases/InterviewProfilesState.h>
#include <cases/InterviewProfilesView.h>
#include <design/BrevaneText.h>
#include <findings/FindingsView.h>
#include <questions/ResearchQuestionDetail.h>
#include <questions/ResearchQuestionsState.h>
#include <questions/ResearchQuestionsView.h>
#include <reports/ExportsView.h>
#include <reports/TranscriptExportList.h>
#include <shell/MainWindow.h>
#include <shell/ProjectSidebarModel.h>
#include <shell/ProjectSidebarView.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>

#include <BrevaneModel/Project.h>

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gmock/gmock.h>

using namespace QuilletTest;

namespace {

// A widget and the way to it from the screen, for the failure messages.
QString pathOf(const QWidget *widget, const QWidget *screen)
{
    QStringList names;
    for (const QWidget *step = widget; step && step != screen; step = step->parentWidget())
        names.prepend(step->objectName().isEmpty() ? QString::fromUtf8(step->metaObject()->className())
                                                   : step->objectName());
    return names.join(QStringLiteral(" > "));
}

// What of the screen is cut or pushed sideways: a horizontal scroll bar that shows, a widget reaching past the right
// edge of one of its visible ancestors (a page wider than its scroll area's viewport, a text wider than its card),
// an item of a list wider than the list.
QStringList cutParts(QWidget *screen)
{
    QStringList cut;
    QList<const QWidget *> cutWidgets;
    const auto insideCut = [&](const QWidget *widget) {
        for (const QWidget *step = widget->parentWidget(); step && step != screen; step = step->parentWidget()) {
            if (cutWidgets.contains(step))
                return true;
        }
        return false;
    };
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!widget->isVisible() || insideCut(widget))
            continue;
        if (auto *bar = qobject_cast<QScrollBar *>(widget); bar && bar->orientation() == Qt::Horizontal)
            cut.append(QStringLiteral("scrolls sideways: ") + pathOf(bar, screen));
        for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            const int right = widget->mapTo(ancestor, QPoint(widget->width(), 0)).x();
            if (right > ancestor->width() + 1) {
                cut.append(QStringLiteral("%1 reaches %2 px past %3")
                               .arg(pathOf(widget, screen))
                               .arg(right - ancestor->width())
                               .arg(pathOf(ancestor, screen)));
                cutWidgets.append(widget);
                break;
            }
            if (ancestor == screen)
                break;
        }
        if (auto *list = qobject_cast<QListView *>(widget)) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QRect item = list->visualRect(list->model()->index(row, 0));
                if (item.right() >= list->viewport()->width() + 1)
                    cut.append(QStringLiteral("a row of %1 is wider than the list").arg(pathOf(list, screen)));
            }
        }
    }
    cut.removeDuplicates();
    return cut;
}

// Whether a text shows all of itself: a wrapped one is as tall as its lines, a one-line one as wide as its text.
bool showsWhole(const BrevaneText *text)
{
    if (text->wordWrap())
        return text->height() >= text->heightForWidth(text->width());
    return text->fontMetrics().horizontalAdvance(text->text()) <= text->contentsRect().width();
}

class SmallScreenTest : public testing::Test, public InquiryFixture
{
protected:
    // A study as a 1024 by 700 screen meets it: long questions and names, a thread with evidence, a memo on it, a
    // case profile, a study frame, and more questions than the rail holds.
    void buildStudy()
    {
        const Recording warehouse
            = addRecording(QStringLiteral("Interview 02 \u2014 night shift lead at the regional warehouse"));
        setCaseLabel(warehouse.id, QStringLiteral("P02 \u00b7 operations lead with a long label"));
        longQuestion = addQuestion(QStringLiteral("How do researchers decide which interview excerpts are worth "
                                                  "exporting into their write-up, and what makes that decision hard?"),
                                   QStringLiteral("Compare the moments of hesitation against the moments of "
                                                  "confidence."),
                                   1);
        for (int number = 2; number <= 14; ++number)
            addQuestion(QStringLiteral("Question %1 about how the team reads its interviews together").arg(number), {},
                        number);
        const Finding friction
            = addFinding(QStringLiteral("Export friction slows the synthesis of interviews"), longQuestion.id);
        addFinding(QStringLiteral("Names of products are misheard"), std::nullopt, Finding::Status::needsMoreEvidence,
                   -5);
        const QList<CodeAssignment> ward = addCodedInterview(
            QStringLiteral("Interview 03"),
            { QStringLiteral("I re-check every quote against the recording before it goes into the report."),
              QStringLiteral("Exporting feels risky.") });
        link(friction, ward[0]);
        link(friction, ward[1], FindingEvidence::Role::complicates);
        // The footer's meta line as long as a two-digit day and a ten-word memo make it.
        ResearchMemo memo = newMemo(QStringLiteral("Why exporting feels risky"),
                                    QStringLiteral("The participant keeps returning to the fear of quoting wrongly."),
                                    QDateTime(QDate(2026, 12, 17), QTime(14, 40), Qt::UTC));
        memo.researchQuestionId = longQuestion.id;
        memo.focusedFindingId = friction.id;
        add(memo);
        Project project = *store().fetchProject();
        project.setStudyFrame({ QStringLiteral("How do product researchers move from raw interviews to defensible "
                                               "claims?"),
                                QStringLiteral("Twelve interviews with in-house researchers, 2025\u20132026"),
                                QStringLiteral("Sensemaking under time pressure") });
        session().saveProject(project);
        settle(session());
    }

    void openWindow()
    {
        window.resize(1008, 652);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The screen of a destination, its reads in and laid out.
    QWidget *show(const ProjectSidebarItem &destination)
    {
        ProjectView *project = window.rootView()->projectView();
        project->state().setSelection(destination);
        settle(session());
        QWidget *screen = project->router()->currentScreen();
        // Layouts are applied as the event loop turns.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return screen;
    }

    // Shows each of the five screens and says what of it is cut.
    void expectNothingCut()
    {
        const ProjectSidebarItem screens[]
            = { ProjectSidebarItem::findings(), ProjectSidebarItem::researchQuestions(),
                ProjectSidebarItem::researchMemos(), ProjectSidebarItem::caseComparison(),
                ProjectSidebarItem::interviewProfiles() };
        for (const ProjectSidebarItem &destination : screens) {
            QWidget *screen = show(destination);
            ASSERT_NE(screen, nullptr);
            const QStringList cut = cutParts(screen);
            EXPECT_TRUE(cut.isEmpty()) << screen->metaObject()->className() << ":\n"
                                       << cut.join(QLatin1Char('\n')).toStdString();
        }
    }

    MainWindow window { *state };
    ResearchQuestion longQuestion;
};

// Before anything is written: the empty states and the invitation to write a first question.
TEST_F(SmallScreenTest, AProjectWithoutFindingsQuestionsOrMemosFits)
{
    openWindow();
    expectNothingCut();
}

TEST_F(SmallScreenTest, EveryPaneWrapsOrScrollsDownInsteadOfBeingCut)
{
    buildStudy();
    openWindow();
    expectNothingCut();

    // A finding without evidence as well as one with it.
    auto *findings = qobject_cast<FindingsView *>(show(ProjectSidebarItem::findings()));
    ASSERT_NE(findings, nullptr);
    for (int row = 0; row < findings->findingList()->model()->rowCount(); ++row) {
        findings->findingList()->setCurrentIndex(findings->findingList()->model()->index(row, 0));
        settle(session());
        QCoreApplication::processEvents();
        const QStringList cut = cutParts(findings);
        EXPECT_TRUE(cut.isEmpty()) << row << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
    }

    // Case comparison, read by question as well.
    auto *comparison = qobject_cast<CaseComparisonView *>(show(ProjectSidebarItem::caseComparison()));
    ASSERT_NE(comparison, nullptr);
    comparison->scopeSwitch()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QStringList cut = cutParts(comparison);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SmallScreenTest, HeadingsAndTheQuestionShowWhole)
{
    buildStudy();
    openWindow();
    const auto expectWhole = [](const QWidget *screen, const QStringList &names) {
        for (const QString &name : names) {
            const auto *heading = screen->findChild<BrevaneText *>(name);
            ASSERT_NE(heading, nullptr) << name.toStdString();
            EXPECT_TRUE(showsWhole(heading)) << heading->text().toStdString();
        }
    };
    expectWhole(show(ProjectSidebarItem::interviewProfiles()),
                { QStringLiteral("readiness"), QStringLiteral("duration") });
    auto *comparison = qobject_cast<CaseComparisonView *>(show(ProjectSidebarItem::caseComparison()));
    ASSERT_NE(comparison, nullptr);
    expectWhole(comparison, { QStringLiteral("representedCount"), QStringLiteral("representedCaption") });
    comparison->scopeSwitch()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    expectWhole(comparison, { QStringLiteral("representedCount"), QStringLiteral("representedCaption") });

    // The question runs to several lines here: its field grows to show them (up to five) rather than scrolling.
    auto *questions = qobject_cast<ResearchQuestionsView *>(show(ProjectSidebarItem::researchQuestions()));
    ASSERT_NE(questions, nullptr);
    ASSERT_EQ(questions->state().selectedQuestionID(), longQuestion.id);
    QPlainTextEdit *question = questions->detail()->questionEditor();
    EXPECT_GE(question->height(), 3 * question->fontMetrics().lineSpacing());
    EXPECT_EQ(question->verticalScrollBar()->maximum(), 0) << "lines hidden below the field";
    EXPECT_FALSE(question->verticalScrollBar()->isVisible());
}

TEST_F(SmallScreenTest, LongHeadingsShowWholeOrEndInAnEllipsisWithTheWholeInTheirTooltip)
{
    const QString title = QStringLiteral("Staff keep their own lists when families ring late and nobody on the day "
                                         "team hears of it");
    const QString label = QStringLiteral("P07 \u00b7 night healthcare assistant on the respiratory ward, second "
                                         "interview after the move");
    addFinding(title);
    const Recording ward = addRecording(QStringLiteral("Interview 07"));
    setCaseLabel(ward.id, label);
    openWindow();
    const struct
    {
        ProjectSidebarItem destination;
        const char *name;
        QString text;
    } headings[] = {
        { ProjectSidebarItem::caseComparison(), "findingTitle", title },
        { ProjectSidebarItem::interviewProfiles(), "caseTitle", label },
    };
    for (const QSize size : { QSize(1008, 652), QSize(1264, 752) }) {
        window.resize(size);
        for (const auto &heading : headings) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + heading.name);
            QWidget *screen = show(heading.destination);
            if (auto *profiles = qobject_cast<InterviewProfilesView *>(screen)) {
                profiles->state().select(ward.id);
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
            }
            auto *shown = screen->findChild<BrevaneText *>(QString::fromUtf8(heading.name));
            ASSERT_NE(shown, nullptr);
            ASSERT_EQ(shown->text(), heading.text);
            if (shown->isCut()) {
                EXPECT_TRUE(shown->shownLines().last().endsWith(QStringLiteral("\u2026")));
                EXPECT_EQ(toolTipAt(shown, shown->rect().center()), heading.text);
            } else {
                EXPECT_TRUE(showsWhole(shown)) << "words dropped without a sign";
            }
        }
    }
}

// A name, a title or a question a row had to cut ends in an ellipsis and is whole in the row's tooltip, as the
// researcher wrote it even where it looks like markup; a row that shows its name whole says nothing more.
TEST_F(SmallScreenTest, ANameARowCutsIsWholeAsWrittenInItsTooltip)
{
    const QString recordingName = QStringLiteral("<b>Ward</b> & co: night shift lead at the regional warehouse, second "
                                                 "interview after the move, recorded in the staff room before the "
                                                 "early shift");
    const QString question = QStringLiteral("<i>Who</i> decides whom to trust when the rota breaks, the manager is "
                                            "away for the week, the agency staff do not know the families, and the "
                                            "night team has to choose between calling the doctor and waiting?");
    const QString findingTitle = QStringLiteral("<b>Staff</b> keep their own lists when families ring late & nobody "
                                                "on the day team hears of it until the weekly meeting");
    const QString memoTitle = QStringLiteral("<b>Memo 30</b>: what the night staff said about the lists they keep "
                                             "when families ring late");
    const Recording ward = addRecording(recordingName);
    addRecording(QStringLiteral("Ward 2"));
    const ResearchQuestion asked = addQuestion(question, {}, 1);
    addQuestion(QStringLiteral("Who covers nights?"), {}, 2);
    const Finding lists = addFinding(findingTitle, asked.id);
    addFinding(QStringLiteral("Lists"));
    addMemo(memoTitle, 1, QStringLiteral("Body"));
    addMemo(QStringLiteral("Night notes"), 2, QStringLiteral("Body"));
    openWindow();

    const auto named = [](const char *name) {
        return [name](QWidget *screen) { return screen->findChild<QListView *>(QString::fromUtf8(name)); };
    };
    const std::function<QListView *(QWidget *)> findings
        = [](QWidget *screen) { return qobject_cast<FindingsView *>(screen)->findingList(); };
    const std::function<QListView *(QWidget *)> findingCards = [&](QWidget *screen) {
        qobject_cast<ResearchQuestionsView *>(screen)->state().select(asked.id);
        settle(session());
        QCoreApplication::processEvents();
        return screen->findChild<QListView *>(QStringLiteral("findingCards"));
    };
    const std::function<QListView *(QWidget *)> ledger = [&](QWidget *screen) {
        qobject_cast<CaseComparisonView *>(screen)->state().selectFinding(lists.id);
        settle(session());
        QCoreApplication::processEvents();
        return screen->findChild<QListView *>(QStringLiteral("caseLedger"));
    };
    const std::function<QListView *(QWidget *)> transcripts = [&](QWidget *screen) {
        qobject_cast<ExportsView *>(screen)->state().setSelectedSection(ExportsState::ReportSection::transcripts);
        settle(session());
        QCoreApplication::processEvents();
        return static_cast<QListView *>(screen->findChild<TranscriptExportList *>());
    };
    const struct
    {
        const char *place;
        ProjectSidebarItem destination;
        std::function<QListView *(QWidget *)> list;
        QString cut;
        // A row of the same list that shows its name whole, and what its tooltip says.
        QString whole;
        QString wholeToolTip;
    } places[] = {
        { "memo rail",
          ProjectSidebarItem::researchMemos(),
          named("memoRail"),
          memoTitle,
          QStringLiteral("Night notes"),
          {} },
        { "findings rail", ProjectSidebarItem::findings(), findings, findingTitle, QStringLiteral("Lists"), {} },
        { "question rail",
          ProjectSidebarItem::researchQuestions(),
          named("questionRail"),
          question,
          QStringLiteral("Who covers nights?"),
          {} },
        { "question's finding cards", ProjectSidebarItem::researchQuestions(), findingCards, findingTitle, {}, {} },
        { "interview rail",
          ProjectSidebarItem::interviewProfiles(),
          named("interviewRail"),
          recordingName,
          QStringLiteral("Ward 2"),
          {} },
        { "case ledger", ProjectSidebarItem::caseComparison(), ledger, recordingName, QStringLiteral("Ward 2"),
          QStringLiteral("Open this interview and look for material that bears on the finding") },
        { "recent recordings",
          ProjectSidebarItem::researchHome(),
          named("recentRecordings"),
          recordingName,
          QStringLiteral("Ward 2"),
          {} },
        { "question pulses",
          ProjectSidebarItem::researchHome(),
          named("questionList"),
          question,
          QStringLiteral("Who covers nights?"),
          {} },
        { "transcript exports",
          ProjectSidebarItem::exports(),
          transcripts,
          recordingName,
          QStringLiteral("Ward 2"),
          {} },
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.place);
        QListView *list = place.list(show(place.destination));
        ASSERT_NE(list, nullptr);
        const auto toolTipOf = [list](const QString &shown) {
            const QModelIndexList found
                = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, shown, 1, Qt::MatchExactly);
            if (found.isEmpty())
                return QStringLiteral("<no row shows this>");
            list->scrollTo(found.first());
            const QRect row = list->visualRect(found.first());
            // On the name, clear of a row's buttons and counts.
            return toolTipReadAt(list->viewport(), QPoint(row.left() + 60, row.top() + 14));
        };
        EXPECT_THAT(toolTipOf(place.cut).split(u'\n'), testing::Contains(place.cut));
        if (!place.whole.isEmpty()) {
            EXPECT_EQ(toolTipOf(place.whole), place.wholeToolTip);
        }
    }

    // The sidebar names a recording whole on hover, cut or not.
    ProjectSidebarList *sidebar = window.rootView()->projectView()->sidebar()->list();
    const QModelIndexList row = sidebar->model()->match(
        sidebar->model()->index(0, 0), ProjectSidebarModel::RecordingIdRole, ward.id, 1, Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    sidebar->scrollTo(row.first());
    EXPECT_EQ(toolTipReadAt(sidebar->viewport(), sidebar->visualRect(row.first()).center()), recordingName);
}

// A window left on a larger screen, or partly off the edge of this one, opens inside the screen it opens on, its
// title bar and borders too; one that fits opens where it was left.
TEST(RestoredWindowTest, AWindowLeftBeyondTheScreenOpensInsideIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Room for the window manager's title bar and borders around the window's inside.
    const QRect inside = screen.adjusted(8, 40, -8, -8);
    const struct
    {
        const char *why;
        QRect left;
        bool fits;
    } rows[] = {
        { "larger than the screen", QRect(screen.topLeft() + QPoint(20, 60), screen.size() + QSize(256, 55)), false },
        { "past the right and bottom edges", QRect(screen.center(), screen.size() / 2), false },
        { "on a screen that is gone", QRect(screen.topLeft() - QPoint(3000, 0), screen.size() / 2), false },
        { "inside the screen", QRect(inside.topLeft() + QPoint(10, 10), inside.size() / 2), true },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        QuilletTest::AppStateFixture app;
        QWidget left;
        left.setGeometry(row.left);
        app.settings->setValue(QStringLiteral("window/geometry"), left.saveGeometry());
        AppState state(*app.settings);
        MainWindow window(state);
        const QRect opened = window.geometry();
        EXPECT_TRUE(inside.contains(opened))
            << "opened at " << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height();
        if (row.fits) {
            EXPECT_EQ(opened, row.left);
        } else if (row.left.width() <= inside.width() && row.left.height() <= inside.height()) {
            EXPECT_EQ(opened.size(), row.left.size()) << "a size that fits is kept";
        }
    }
}

} // namespace
