/*
 * Drives the research questions view with mouse and key events, then checks its widgets and, where
 * a test writes, the fixture's store. A test that needs questions, findings or links seeds them
 * before open(), which builds the view, loads its data and settles the session. Later clicks start
 * reads or a model run, so the test must settle or wait on a condition before it reads their
 * outcome. The model's answers come from a fake HTTP server, and findings the view asks to open
 * are collected in openedFindings through the navigation callback.
 */
#include "../ModelChecks.h"
#include "../memos/InquiryFixture.h"

#include <app/JobRunner.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneEmptyState.h>
#include <design/BrevaneSpinner.h>
#include <design/BrevaneText.h>
#include <design/RailEmptyState.h>
#include <questions/InquiryRailModel.h>
#include <questions/ResearchQuestionDetail.h>
#include <questions/ResearchQuestionFormSheet.h>
#include <questions/ResearchQuestionsState.h>
#include <questions/ResearchQuestionsView.h>
#include <questions/SynthesisCandidateReviewSheet.h>
#include <questions/SynthesisCandidateReviewState.h>
#include <questions/ThreadCard.h>
#include <support/http/FakeOllamaServer.h>

#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gmock/gmock.h>

using namespace QuilletTest;

namespace {

class ResearchQuestionsViewTest : public testing::Test, public InquiryFixture
{
protected:
    void open()
    {
        auto state
            = std::make_unique<ResearchQuestionsState>(session(), server.baseUrl(), std::make_unique<ManualTimer>());
        ResearchQuestionsState::Navigation navigation;
        navigation.onOpenFinding = [this](const QUuid &id) { openedFindings.append(id); };
        // Navigation is set while the state is still held here; once the view owns the state, it
        // is reached through view->state().
        state->setNavigation(std::move(navigation));
        view = std::make_unique<ResearchQuestionsView>(std::move(state));
        // This comes before loadData(), so whatever it attaches to the models is in place when the
        // first rows arrive.
        checkModelsUnder(view.get());
        view->resize(1200, 800);
        view->state().loadData();
        // isVisible() is true only when the ancestors are shown too, so without this call the
        // visibility checks in the tests would fail.
        view->show();
        settle(session());
    }

    // Members are destroyed in reverse order, so the view and the state it owns are gone before
    // the server whose address the state was given.
    FakeOllamaServer server;
    std::unique_ptr<ResearchQuestionsView> view;
    QList<QUuid> openedFindings;
};

TEST_F(ResearchQuestionsViewTest, TheFirstQuestionIsWrittenInTheSheetAndSelected)
{
    open();
    EXPECT_EQ(view->detailStack()->currentWidget(), view->emptyWorkspace());
    EXPECT_TRUE(view->railEmptyState()->isVisible());

    QTest::mouseClick(view->emptyWorkspaceButton(), Qt::LeftButton);
    ResearchQuestionFormSheet *sheet = view->newQuestionSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->questionEditor(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    // A disabled button does not prove that the key is refused, so Return is tried on the three
    // typed spaces as well, and nothing may be stored.
    QTest::keyClick(sheet->questionEditor(), Qt::Key_Return);
    EXPECT_TRUE(store().fetchAllResearchQuestions().isEmpty());

    // setPlainText() replaces the typed spaces. Both texts carry outer whitespace, including a
    // newline, which must be trimmed, while the double and triple spaces inside the focus text
    // must survive.
    sheet->questionEditor()->setPlainText(QStringLiteral("\n  How do nurses learn the ward?  "));
    sheet->focusEditor()->setPlainText(QStringLiteral("  Compare  night   and day \n"));
    QTest::keyClick(sheet->questionEditor(), Qt::Key_Return);

    const QList<ResearchQuestion> stored = store().fetchAllResearchQuestions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].question, QStringLiteral("How do nurses learn the ward?"));
    EXPECT_EQ(stored[0].focus, QStringLiteral("Compare  night   and day"));
    // No settle() follows the key press, so storing the question, selecting it and switching the
    // page must all be done by the time the key event returns.
    EXPECT_EQ(view->detailStack()->currentWidget(), view->detail());
    EXPECT_EQ(view->detail()->questionEditor()->toPlainText(), QStringLiteral("How do nurses learn the ward?"));
    EXPECT_TRUE(view->detail()->noFindingsPlaceholder()->isVisible());
    EXPECT_EQ(view->detail()->readingHeadline()->text(), QStringLiteral("No finding is carrying this question yet."));
}

TEST_F(ResearchQuestionsViewTest, AnotherQuestionShowsNoCardOfTheQuestionLeftWhileItsThreadIsReadOrAfterItFails)
{
    const ResearchQuestion trust = addQuestion(QStringLiteral("How is trust built?"), {}, 1);
    const ResearchQuestion handover = addQuestion(QStringLiteral("What does a handover carry?"), {}, 2);
    const Finding earned = addFinding(QStringLiteral("Trust is earned at the bedside"), trust.id);
    const Finding formality = addFinding(QStringLiteral("Handover is a formality"), handover.id);
    const QList<CodeAssignment> ward
        = addCodedInterview(QStringLiteral("Ward A"), { QStringLiteral("At the bedside."), QStringLiteral("Twice.") });
    // Either question ends up with one finding holding one excerpt. A row count of 1 therefore
    // fits both, and only the card's id tells whose thread is shown.
    link(earned, ward[0]);
    link(formality, ward[1]);
    open();
    ResearchQuestionDetail *detail = view->detail();
    // The pointer is used through the whole test, so it relies on the list keeping this same model
    // when the selected question changes.
    const auto *cards = dynamic_cast<const ThreadCardModel *>(detail->findingList()->model());
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->rowCount(), 1);
    EXPECT_EQ(cards->row(0).id, earned.id);
    const auto clickRow = [&](int row) {
        const QModelIndex index = view->rail()->model()->index(row, 0);
        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the list view itself.
        QTest::mouseClick(view->rail()->viewport(), Qt::LeftButton, {}, view->rail()->visualRect(index).center());
    };

    // The other question's thread is read; its answer has not landed.
    clickRow(1);
    // Waiting for the jobs without processing events stops between the finished read and its
    // delivery. A settle() here would run past the loading state that the next checks describe.
    ASSERT_TRUE(session().jobs().waitForIdle(10000));
    ASSERT_EQ(view->state().selectedQuestionID(), handover.id);
    EXPECT_EQ(cards->rowCount(), 0);
    EXPECT_FALSE(detail->findingList()->isVisible());
    EXPECT_FALSE(detail->noFindingsPlaceholder()->isVisible()) << "its findings are not known to be none";
    EXPECT_FALSE(detail->readingBody()->isVisible());
    EXPECT_TRUE(detail->readingHeadline()->text().isEmpty());
    EXPECT_TRUE(detail->readingSpinner()->isVisible());
    settle(session());
    ASSERT_EQ(cards->rowCount(), 1);
    EXPECT_EQ(cards->row(0).id, formality.id);
    EXPECT_TRUE(detail->findingList()->isVisible());
    EXPECT_EQ(detail->readingHeadline()->text(), formality.title);
    EXPECT_FALSE(detail->readingSpinner()->isVisible());

    // A thread that cannot be read leaves the detail without any finding card, the alert telling why.
    execute("ALTER TABLE segment RENAME TO segment_gone");
    clickRow(0);
    settle(session());
    ASSERT_TRUE(view->state().loadError());
    EXPECT_EQ(cards->rowCount(), 0);
    EXPECT_FALSE(detail->findingList()->isVisible());
    EXPECT_FALSE(detail->readingBody()->isVisible());
    EXPECT_FALSE(detail->readingSpinner()->isVisible());
    EXPECT_TRUE(openedFindings.isEmpty());
}

TEST_F(ResearchQuestionsViewTest, SynthesisDraftsAreReviewedAndAcceptedIntoAFinding)
{
    server.setInstalledModels({ QStringLiteral("qwen2.5:3b") });
    const ResearchQuestion question = addQuestion(QStringLiteral("How is trust built?"));
    const Finding finding = addFinding(QStringLiteral("Trust at handover"), question.id);
    const QList<CodeAssignment> wardA
        = addCodedInterview(QStringLiteral("Ward A"), { QStringLiteral("At the bedside."), QStringLiteral("Twice.") });
    const QList<CodeAssignment> wardB = addCodedInterview(QStringLiteral("Ward B"), { QStringLiteral("A formality.") });
    // One finding with three excerpts from two interviews just reaches what synthesis asks for, at
    // least 3 excerpts from at least 2 cases, and gives the rail its "1 finding · 3 excerpts".
    link(finding, wardA[0]);
    link(finding, wardA[1]);
    link(finding, wardB[0], FindingEvidence::Role::complicates);
    // The answer cites the ids of excerpts created above, so it can only be built after the
    // interviews.
    server.answerEveryGenerate(
        QStringLiteral(
            R"({"candidates":[{"claim":"Bedside handover builds trust","evidence":[{"id":"%1","role":"supports"},{"id":"%2","role":"complicates"}],"uncertainty":"Two wards."}],"insufficient_material":null})")
            .arg(wardA[0].id.toString(QUuid::WithoutBraces), wardB[0].id.toString(QUuid::WithoutBraces)));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->state().aiEnvironment().has_value(); }, 10000));
    // The rail paints the counts its model holds.
    EXPECT_EQ(view->rail()->model()->index(0, 0).data(InquiryRailModel::CountsRole).toString(),
              QStringLiteral("1 finding · 3 excerpts"));
    ASSERT_TRUE(view->detail()->synthesizeButton()->isEnabled());

    QTest::mouseClick(view->detail()->synthesizeButton(), Qt::LeftButton);
    SynthesisCandidateReviewSheet *sheet = view->synthesisSheet();
    ASSERT_TRUE(sheet);
    checkModelsUnder(sheet);
    EXPECT_EQ(sheet->pages()->currentWidget(), sheet->runningPage());
    EXPECT_FALSE(sheet->runAgainButton()->isEnabled());
    // The wait ends on any outcome, failure included, so a failed run is reported at once by the
    // page check below and not as a timeout.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const SynthesisCandidateReviewState::Phase phase = sheet->state().phase();
            return phase != SynthesisCandidateReviewState::Phase::idle
                && phase != SynthesisCandidateReviewState::Phase::running;
        },
        15000));

    ASSERT_EQ(sheet->pages()->currentWidget(), sheet->reviewPage());
    EXPECT_EQ(sheet->queueCount()->text(), QStringLiteral("1"));
    EXPECT_EQ(sheet->claimEditor()->toPlainText(), QStringLiteral("Bedside handover builds trust"));
    ASSERT_EQ(sheet->evidenceCards().size(), 2);
    sheet->claimEditor()->setPlainText(QStringLiteral("  \n"));
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    EXPECT_TRUE(sheet->dismissButton()->isEnabled());
    sheet->claimEditor()->setPlainText(QStringLiteral("Bedside handover builds trust, mostly"));

    QTest::mouseClick(sheet->acceptButton(), Qt::LeftButton);

    ASSERT_EQ(openedFindings.size(), 1);
    bool found = false;
    for (const Finding &stored : store().fetchAllFindings()) {
        // The store also holds the seeded finding, so the new one is looked up by id; without the
        // found flag, a missing finding would pass unnoticed.
        if (stored.id == openedFindings[0]) {
            found = true;
            EXPECT_EQ(stored.claim, QStringLiteral("Bedside handover builds trust, mostly"));
            // The title was left untouched, so it comes from the claim as drafted, while the claim
            // itself keeps the edit ", mostly".
            EXPECT_EQ(stored.title, QStringLiteral("Bedside handover builds trust"));
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(sheet->queueCount()->text(), QStringLiteral("0"));
}

} // namespace
