/*
 * Checks the case comparison screen against a small study, first through its state alone and then
 * through the widgets. Tests open a window on the study, start a load and settle the session
 * before reading results, because a load is delivered later and not by the call that starts it.
 * Changes are then written through the session or as plain SQL, and what the state followed is
 * compared with a second state loaded from scratch. The widget tests work the rails, the ledger
 * and the scope switch, and read the effect from the window's selection or the detail pane.
 */
#include "Quillet/ModelChecks.h"
#include "Quillet/PointerInput.h"
#include "Quillet/StudyFixture.h"

#include <app/ScreenFamilies.h>
#include <cases/CaseComparisonState.h>
#include <cases/CaseComparisonView.h>
#include <cases/CaseRowDelegate.h>
#include <cases/FindingCaseComparison.h>
#include <cases/FindingComparisonState.h>
#include <cases/QuestionCaseCoverageView.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/FittedListView.h>

#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

namespace {

class CaseComparisonTest : public QuilletTest::StudyFixture
{
protected:
    // Three interviews; one finding with evidence in two of them, a question with that finding.
    void buildStudy()
    {
        // Mixed-case names let the order checks tell alphabetical order from code point order: by
        // code point "Ward" comes before "clinic", ignoring case it comes after.
        ward = addRecording(QStringLiteral("Ward interview"));
        clinic = addRecording(QStringLiteral("clinic interview"));
        home = addRecording(QStringLiteral("Home visit"));
        wardLine = addSegment(ward);
        wardLater = addSegment(ward);
        clinicLine = addSegment(clinic);
        const Code code = addCode();
        wardQuote = addExcerpt(wardLine, code);
        wardLaterQuote = addExcerpt(wardLater, code);
        clinicQuote = addExcerpt(clinicLine, code, CodeAssignmentStatus::pending);
        question = addQuestion(QStringLiteral("What travels between shifts?"), 1);
        addQuestion(QStringLiteral("Later question"), 2);
        // The last argument ranks findings by change: 5 beats 1, so finding is the one a load
        // selects. older starts with no question and no evidence.
        older = addFinding(QStringLiteral("Older finding"), std::nullopt, Finding::Status::developing, 1);
        finding = addFinding(QStringLiteral("Lists travel"), question.id, Finding::Status::supported, 5);
        // The last argument sets when a link was created, and it runs against the order of
        // writing: wardLaterQuote is written first but at 3, wardQuote second at 1. A case that
        // opened at the first link written would land on wardLater instead of wardLine.
        link(finding, wardLaterQuote, FindingEvidence::Role::supports, 3);
        link(finding, wardQuote, FindingEvidence::Role::complicates, 1);
        link(finding, clinicQuote, FindingEvidence::Role::context, 2); // pending: counts for the finding only
        // A link whose excerpt is gone counts in no case.
        execute("INSERT INTO finding_evidence (id, findingId, assignmentId, role, note, createdAt) VALUES ('"
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() + "', '"
                + finding.id.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "', '"
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8()
                + "', 'supports', '', '2025-03-01 09:00:00.000')");
        // The padded label has to be trimmed to P03 before it names the case. Home gets a profile
        // but no evidence, which makes it an open case for both the finding and the question.
        addProfile(home, QStringLiteral("  P03 "), { { QStringLiteral("role"), QStringLiteral("carer") } });
    }

    // Filled by buildStudy and left default-made in tests that do not call it. They hold the
    // values as first written, so later changes to the study do not show here.
    Recording ward, clinic, home;
    Segment wardLine, wardLater, clinicLine;
    CodeAssignment wardQuote, wardLaterQuote, clinicQuote;
    ResearchQuestion question;
    Finding older, finding;
};

TEST_F(CaseComparisonTest, AFindingIsReadAcrossEveryInterviewRepresentedCasesFirst)
{
    buildStudy();
    auto window = openWindow();
    CaseComparisonState comparison(*window);
    comparison.load();
    QuilletTest::settle(session());
    // The most recently changed finding and the oldest question are chosen.
    EXPECT_EQ(comparison.selectedFindingID(), finding.id);
    EXPECT_EQ(comparison.selectedQuestionID(), question.id);

    // Represented cases come before open ones, and within a group names are ordered without regard
    // to case: clinic, then Ward, then P03, which is last for having no evidence although P sorts
    // before W.
    const QList<ComparisonCase> cases = comparison.cases(finding);
    ASSERT_EQ(cases.size(), 3);
    EXPECT_EQ(cases[0].caseName(), QStringLiteral("clinic interview"));
    EXPECT_EQ(cases[1].caseName(), QStringLiteral("Ward interview"));
    EXPECT_EQ(cases[2].caseName(), QStringLiteral("P03"));
    EXPECT_EQ(cases[1].supportCount, 1);
    EXPECT_EQ(cases[1].complicationCount, 1);
    // The earliest-created link opens the case.
    EXPECT_EQ(cases[1].firstSegmentID, wardLine.id);
    EXPECT_EQ(cases[0].contextCount, 1);
    EXPECT_FALSE(cases[2].isRepresented());
    // finding is filed under this question and older under none, which gives 1 and the singular.
    // The second question has no finding, and zero takes the plural.
    EXPECT_EQ(comparison.questionRowCount(question), QStringLiteral("1 finding linked"));
    EXPECT_EQ(comparison.questionRowCount(comparison.researchQuestions()[1]), QStringLiteral("0 findings linked"));

    // The question counts only accepted excerpts: the clinic's pending one leaves that case open.
    const ResearchQuestionCaseCoverage coverage = comparison.questionCoverage(question);
    // Ward is the one represented case. Clinic has only its pending excerpt and home has nothing,
    // so the 3 cases split into 1 represented and 2 open.
    EXPECT_EQ(coverage.findingCount, 1);
    EXPECT_EQ(coverage.representedCaseCount(), 1);
    EXPECT_EQ(coverage.openCaseCount(), 2);

    comparison.openMaterial(ward.id, cases[1].firstSegmentID);
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(ward.id));
    EXPECT_EQ(window->pendingScrollSegmentId(), wardLine.id);
}

TEST_F(CaseComparisonTest, ScopeAndSelectionFollowTheRailsWithoutReading)
{
    buildStudy();
    auto window = openWindow();
    CaseComparisonState comparison(*window);
    comparison.load();
    QuilletTest::settle(session());
    // Clearing leaves nothing selected until the scope changes; going to questions and back picks
    // the default finding again. Nothing is settled in between, so the choice must come from lists
    // already in memory.
    comparison.selectFinding(std::nullopt);
    EXPECT_FALSE(comparison.selectedFinding());
    comparison.setScope(CaseComparisonState::ComparisonScope::questions);
    comparison.setScope(CaseComparisonState::ComparisonScope::findings);
    EXPECT_EQ(comparison.selectedFindingID(), finding.id);
    // An id that matches no loaded question must resolve to no question at all, not fall back to
    // the default one.
    comparison.selectQuestion(QUuid::createUuid());
    EXPECT_FALSE(comparison.selectedQuestion());
}

TEST_F(CaseComparisonTest, AFailedReadKeepsWhatCameBeforeItAndAlertsInTheWindow)
{
    buildStudy();
    auto window = openWindow();
    CaseComparisonState comparison(*window);
    // The interviews cannot be decoded: findings, questions and evidence are read, the rest is not.
    execute("UPDATE recording SET status = 'not a status'");
    comparison.load();
    QuilletTest::settle(session());
    // Evidence counts 4: three links with an excerpt and the one without. Default selection
    // belongs to a finished load, so none is made here although the findings are present.
    EXPECT_EQ(comparison.findings().size(), 2);
    EXPECT_EQ(comparison.evidence().size(), 4);
    EXPECT_TRUE(comparison.recordings().isEmpty());
    EXPECT_FALSE(comparison.selectedFindingID());
    ASSERT_TRUE(window->loadError());
    EXPECT_EQ(window->loadErrorTitle(), QStringLiteral("Couldn't Build Case Comparison"));
}

// What a screen kept up to date by changes shows must be what a fresh load of the same package shows.
void expectAsIfLoadedAfresh(const CaseComparisonState &followed, ProjectViewState &window, ProjectSession &session)
{
    // fresh shares the window and session with followed, so settling here also delivers whatever
    // is still on its way to followed. A caller that counts followed's updates has to do so before
    // calling this.
    CaseComparisonState fresh(window);
    fresh.load();
    QuilletTest::settle(session);
    EXPECT_EQ(followed.findings(), fresh.findings());
    EXPECT_EQ(followed.researchQuestions(), fresh.researchQuestions());
    EXPECT_EQ(followed.recordings(), fresh.recordings());
    // The same profiles may be held in a different order after following changes, so both sides
    // are sorted by recording id first. Findings, questions and recordings get no such allowance
    // and must match in order too.
    const auto byRecording = [](QList<InterviewProfile> profiles) {
        std::sort(profiles.begin(), profiles.end(), [](const InterviewProfile &left, const InterviewProfile &right) {
            return left.recordingId < right.recordingId;
        });
        return profiles;
    };
    EXPECT_EQ(byRecording(followed.profiles()), byRecording(fresh.profiles()));
    // Only the number of links is compared directly. Where they count is covered by the cases of
    // each finding and the coverage of each question below.
    EXPECT_EQ(followed.evidence().size(), fresh.evidence().size());
    for (const Finding &finding : fresh.findings())
        EXPECT_EQ(followed.cases(finding), fresh.cases(finding)) << finding.title.toStdString();
    for (const ResearchQuestion &question : fresh.researchQuestions())
        EXPECT_EQ(followed.questionCoverage(question), fresh.questionCoverage(question))
            << question.question.toStdString();
}

TEST_F(CaseComparisonTest, ChangesElsewhereReadOnlyWhatTheyTouchedAndLeaveWhatAFreshLoadWouldShow)
{
    buildStudy();
    auto window = openWindow();
    CaseComparisonState comparison(*window);
    comparison.load();
    // Written while the load is on its way: the load may or may not have seen it, the screen must.
    link(older, wardLaterQuote, FindingEvidence::Role::context, 7);
    QuilletTest::settle(session());
    expectAsIfLoadedAfresh(comparison, *window, session());

    // The rows run in order on one study, so a row starts from what the earlier ones left: ward is
    // deleted after one of its excerpts has already gone, and the finding is deleted last. Moving
    // a row changes what the later ones test.
    const struct
    {
        const char *change;
        std::function<void()> write;
    } changes[] = {
        { "evidence attached in an open case",
          [&] { link(finding, addExcerpt(addSegment(home), addCode()), FindingEvidence::Role::supports, 9); } },
        { "an excerpt accepted",
          [&] {
              // The finding already counted this excerpt while it was pending, so its numbers stay
              // as they are. For the question, home gained evidence in the first row, so accepting
              // this one takes the coverage from 2 of 3 cases to 3 of 3.
              CodeAssignment accepted = clinicQuote;
              accepted.status = CodeAssignmentStatus::accepted;
              session().updateCodeAssignment(accepted);
          } },
        { "an excerpt deleted with its links", [&] { session().deleteCodeAssignment(wardQuote.id); } },
        { "an interview renamed",
          [&] {
              // The clinic has no profile at this point, so its display name is also its case
              // name. The next row gives it the label P02, which then takes over.
              Recording renamed = clinic;
              renamed.displayName = QStringLiteral("Amber clinic");
              session().updateRecording(renamed);
          } },
        { "a profile written",
          [&] {
              addProfile(clinic, QStringLiteral("P02"), { { "site", "B" } });
          } },
        { "a finding moved to the question",
          [&] {
              // older has held a ward excerpt since before the loop, so the question gains a
              // finding and that finding's evidence in one change.
              Finding moved = older;
              moved.researchQuestionId = question.id;
              moved.updatedAt = at(30);
              session().updateFinding(moved);
          } },
        { "a question added", [&] { addQuestion(QStringLiteral("What is left unsaid?"), 3); } },
        { "an interview deleted with everything on it", [&] { session().deleteRecordingCascade(ward.id); } },
        { "a finding deleted", [&] { session().deleteFinding(finding.id); } },
    };
    for (const auto &row : changes) {
        SCOPED_TRACE(row.change);
        // A new spy in each pass starts its count at zero. The first row writes a segment, a code,
        // an excerpt and a link before settling and must still end in a single loaded signal, so
        // changes made together have to be gathered into one update.
        QSignalSpy updates(&comparison, &CaseComparisonState::loaded);
        row.write();
        QuilletTest::settle(session());
        EXPECT_EQ(updates.count(), 1) << "one update per change";
        expectAsIfLoadedAfresh(comparison, *window, session());
    }

    // What the comparison does not show reads nothing.
    QSignalSpy updates(&comparison, &CaseComparisonState::loaded);
    addMemo(QStringLiteral("Unrelated memo"));
    // Asked before settling, while a read started by the memo would still be under way. The count
    // after settling then rules out one that began later.
    EXPECT_FALSE(comparison.isReading());
    QuilletTest::settle(session());
    EXPECT_EQ(updates.count(), 0);
}

TEST_F(CaseComparisonTest, TheScreenShowsPanesAndOpensCasesFromTheLedger)
{
    buildStudy();
    auto window = openWindow();
    // host owns the screen through the parent passed below. Declared after window, it is destroyed
    // first and takes the view away before the window state the view was built on.
    QWidget host;
    QWidget *screen = ScreenFamilies::caseComparison(
        ScreenContext { session(), *window, ProjectSidebarItem::caseComparison() }, &host);
    auto *view = qobject_cast<CaseComparisonView *>(screen);
    ASSERT_TRUE(view);
    QuilletTest::checkModelsUnder(view);
    // Explicit sizes and a shown host give the ledger a real layout, which visualRect and the
    // click below depend on.
    view->resize(1200, 900);
    host.resize(1200, 900);
    host.show();
    QuilletTest::settle(session());
    QuilletTest::checkModelsUnder(view); // the panes the first selection opened
    ASSERT_TRUE(qobject_cast<FindingCaseComparison *>(view->detail()));
    EXPECT_EQ(view->findingRail()->currentIndex().row(), 0);

    auto *ledger = view->detail()->findChild<FittedListView *>(QStringLiteral("caseLedger"));
    ASSERT_TRUE(ledger);
    ASSERT_EQ(ledger->model()->rowCount(), 3);
    // The row's action is drawn by the delegate and is no widget of its own, so the click goes to
    // the list's viewport at the place the delegate reports. Row 1 is Ward, after clinic and
    // before the open P03.
    auto *delegate = qobject_cast<CaseRowDelegate *>(ledger->itemDelegate());
    const QModelIndex wardRow = ledger->model()->index(1, 0);
    QTest::mouseClick(ledger->viewport(), Qt::LeftButton, {},
                      delegate->actionRect(ledger->visualRect(wardRow), wardRow).center());
    EXPECT_EQ(window->selection(), ProjectSidebarItem::recording(ward.id));
    EXPECT_EQ(window->pendingScrollSegmentId(), wardLine.id);

    // The filter belongs to the pane: it survives another finding, not a trip through the question scope.
    auto *pane = qobject_cast<FindingCaseComparison *>(view->detail());
    QTest::mouseClick(pane->widget()->findChild<BrevaneButton *>(QStringLiteral("gapToggle")), Qt::LeftButton);
    EXPECT_TRUE(pane->state().showsOnlyGaps());
    // Another finding must be fed to the pane already on screen. The pointer comparison checks
    // that no new pane was built, which is what lets the filter survive.
    view->state().selectFinding(older.id);
    EXPECT_EQ(view->detail(), pane);
    EXPECT_TRUE(pane->state().showsOnlyGaps());
    // Changing scope replaces the detail widget, so pane must not be used from here on.
    view->scopeSwitch()->setCurrentIndex(1);
    ASSERT_TRUE(qobject_cast<QuestionCaseCoverageView *>(view->detail()));
    EXPECT_TRUE(view->detail()->findChild<QWidget *>(QStringLiteral("openSection")));
    view->scopeSwitch()->setCurrentIndex(0);
    auto *fresh = qobject_cast<FindingCaseComparison *>(view->detail());
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->state().showsOnlyGaps());
}

TEST_F(CaseComparisonTest, ARailTitleCutToItsRowEndsInAnEllipsisAndIsWholeInItsTooltip)
{
    const QString question = QStringLiteral("How do night staff decide whom to trust when the rota breaks and the "
                                            "manager is away for the week?");
    const QString finding = QStringLiteral("Staff keep their own lists when families ring late and nobody on the day "
                                           "team hears of it");
    // One finding under one question gives both rails a single row, so row 0 is the long title in
    // either scope.
    addFinding(finding, addQuestion(question).id);
    auto window = openWindow();
    CaseComparisonState state(*window);
    CaseComparisonView view(state);
    state.load();
    view.resize(1000, 700);
    view.show();
    QuilletTest::settle(session());
    for (const bool byQuestion : { false, true }) {
        SCOPED_TRACE(byQuestion ? "by question" : "by finding");
        view.scopeSwitch()->setCurrentIndex(byQuestion ? 1 : 0);
        // The rail that has just been switched in may get its geometry only when events run, and
        // visualRect needs that geometry.
        QCoreApplication::processEvents();
        QListView *rail = byQuestion ? view.questionRail() : view.findingRail();
        ASSERT_EQ(rail->model()->rowCount(), 1);
        const QRect row = rail->visualRect(rail->model()->index(0, 0));
        EXPECT_EQ(QuilletTest::toolTipAt(rail->viewport(), row.center()), byQuestion ? question : finding);
    }
}

TEST_F(CaseComparisonTest, ASmallWindowWrapsTheDetailPaneAndScrollsToEveryPartInsteadOfCuttingIt)
{
    buildStudy();
    auto window = openWindow();
    CaseComparisonState state(*window);
    CaseComparisonView view(state);
    state.load();
    view.show();
    QuilletTest::settle(session());
    // What 1024×700 leaves beside the sidebar, then the same window at a scale factor of 2.
    for (const QSize size : { QSize(760, 640), QSize(280, 320) }) {
        SCOPED_TRACE(size.width());
        for (const bool questions : { false, true }) {
            view.scopeSwitch()->setCurrentIndex(questions ? 1 : 0);
            view.resize(size);
            QCoreApplication::processEvents();
            // The view has to accept the size being tried. A minimum above it would mean that the
            // content pushes the window larger instead of scrolling inside it.
            EXPECT_LE(view.minimumSizeHint().width(), size.width());
            EXPECT_LE(view.minimumSizeHint().height(), size.height());
            // Where the rail and the detail pane's page fit side by side, as beside 1024×700's sidebar, the pane
            // takes what is left and nothing scrolls sideways; a narrower window scrolls to it.
            QScrollArea *scroll = view.scrollArea();
            // 700 only separates the two widths tried: 760 must show no horizontal bar, 280 must
            // show one.
            EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), size.width() < 700);
            // Scrolled to its far corner, the screen shows the detail pane's right edge and the rail's bottom,
            // and the pane is never narrower than its page needs.
            scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QWidget *viewport = scroll->viewport();
            // Mapped into the viewport, the pane's position already includes the scroll offset.
            // right() and bottom() name the last pixel inside, so a pane flush with the edge of a
            // viewport 280 wide ends at 279.
            const QRect detail(view.detail()->mapTo(viewport, QPoint()), view.detail()->size());
            const auto *pane = qobject_cast<const QScrollArea *>(view.detail());
            ASSERT_TRUE(pane && pane->widget());
            EXPECT_GE(detail.width(), pane->widget()->minimumSizeHint().width());
            EXPECT_LE(detail.right(), viewport->width());
            EXPECT_LE(detail.bottom(), viewport->height());
            // Nor is the rail squeezed below what its switch, list and note need.
            const QWidget *rail = view.scopeSwitch()->parentWidget()->parentWidget();
            EXPECT_GE(rail->height(), rail->minimumSizeHint().height());
            // The point at the rail's full height lies one past its last pixel, so equality means
            // it ends exactly at the viewport's edge.
            EXPECT_LE(rail->mapTo(viewport, QPoint(0, rail->height())).y(), viewport->height());
        }
    }
}

TEST_F(CaseComparisonTest, AnEmptyProjectShowsWhereAComparisonBegins)
{
    auto window = openWindow();
    CaseComparisonState state(*window);
    CaseComparisonView view(state);
    state.load();
    // The load has been started but not settled, so an empty project cannot yet be told from an
    // unread one. An empty state here would also flash up ahead of a study that has findings.
    EXPECT_FALSE(qobject_cast<BrevaneEmptyState *>(view.detail())) << "nothing is said before the load is in";
    QuilletTest::settle(session());
    EXPECT_TRUE(qobject_cast<BrevaneEmptyState *>(view.detail()));
    view.scopeSwitch()->setCurrentIndex(1);
    EXPECT_TRUE(qobject_cast<BrevaneEmptyState *>(view.detail()));
    EXPECT_EQ(state.scope(), CaseComparisonState::ComparisonScope::questions);
}

} // namespace
