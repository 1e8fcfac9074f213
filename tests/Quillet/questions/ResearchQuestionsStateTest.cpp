/*
 * Tests the state behind the research questions screen without its widgets: selection, autosave,
 * refused writes, background reads and the search for a local model. Writes go through the
 * fixture's session into a real store, which stored() reads back, and failures are made by
 * refusing updates or renaming tables. Reads finish in the background and are delivered by
 * settle(); tests of the moment in between wait for the jobs alone and look before the result is
 * delivered. Autosave waits for fire() on a ManualTimer, so a test decides whether the timer, a
 * switch, a flush or the end of the state does the writing.
 */
#include "../memos/InquiryFixture.h"

#include <BrevaneData/QProjectBundle.h>
#include <app/JobRunner.h>
#include <questions/ResearchQuestionsState.h>
#include <questions/SynthesisCandidateReviewState.h>
#include <support/http/FakeOllamaServer.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace QuilletTest;

namespace {

// Each open() stands for one visit to the screen, and destroying the returned state ends the
// visit. The session outlasts both.
class ResearchQuestionsStateTest : public testing::Test, public InquiryFixture
{
protected:
    // Returns a state that has already loaded. The timer member then points into the newest state,
    // so it must not be used after that state is reset. The default address is a loopback port on
    // which these tests start no server.
    std::unique_ptr<ResearchQuestionsState> open(const QUrl &server = QUrl(QStringLiteral("http://127.0.0.1:9/")))
    {
        auto timer = std::make_unique<ManualTimer>();
        this->timer = timer.get();
        auto questions = std::make_unique<ResearchQuestionsState>(session(), server, std::move(timer));
        ResearchQuestionsState::Navigation navigation;
        // The counter belongs to the fixture and is not reset here, so it adds up over several
        // visits in one test.
        navigation.onQuestionsChanged = [this] { ++questionsChanged; };
        questions->setNavigation(std::move(navigation));
        questions->loadData();
        settle(session());
        return questions;
    }

    // Reads the store and not the state, so it shows what was really written. An unknown id fails
    // the test and gives a default question, which lets the remaining checks run.
    ResearchQuestion stored(const QUuid &id) const
    {
        for (const ResearchQuestion &question : store().fetchAllResearchQuestions()) {
            if (question.id == id)
                return question;
        }
        ADD_FAILURE() << "no question";
        return {};
    }

    ManualTimer *timer = nullptr;
    int questionsChanged = 0;
};

TEST_F(ResearchQuestionsStateTest, CreatingSelectsTheNewQuestionAndDeletingFallsBackToTheOldest)
{
    auto empty = open();
    EXPECT_FALSE(empty->selectedQuestionID());
    // Ends the first visit before the questions are added, so that the next open() reads them from
    // the store.
    empty.reset();

    const ResearchQuestion oldest = addQuestion(QStringLiteral("Oldest?"), {}, 1);
    const ResearchQuestion middle = addQuestion(QStringLiteral("Middle?"), {}, 2);
    auto questions = open();
    EXPECT_EQ(questions->selectedQuestionID(), oldest.id);

    questions->createQuestion(QStringLiteral("Newest?"), QStringLiteral("Look at handovers"));
    ASSERT_EQ(questions->questions().size(), 3);
    EXPECT_EQ(questions->selectedQuestion()->question, QStringLiteral("Newest?"));
    // The list runs from oldest to newest, so the created question is both last and selected.
    EXPECT_EQ(questions->questions().last().id, *questions->selectedQuestionID());
    EXPECT_EQ(questionsChanged, 1);

    questions->select(middle.id);
    questions->requestDeleteSelected();
    // Asking to delete only marks the question as pending; it stays in the list until
    // confirmDelete().
    EXPECT_EQ(ResearchQuestionsState::deleteConfirmationMessage(*questions->pendingDeleteQuestion()),
              QStringLiteral("“Middle?” will be removed. Its findings stay in the project as visible cross-cutting "
                             "findings, ready to be reassigned."));
    questions->confirmDelete();
    EXPECT_EQ(questions->selectedQuestionID(), oldest.id);
    EXPECT_EQ(questions->questions().size(), 2);
    // One call for the creation and one for the deletion; selecting and asking add none.
    EXPECT_EQ(questionsChanged, 2);
}

TEST_F(ResearchQuestionsStateTest, TheDetailAutosavesTrimmedTextAndStoresTheLeftQuestionAtASwitch)
{
    const ResearchQuestion first = addQuestion(QStringLiteral("First?"), QStringLiteral("Old focus"), 1);
    const ResearchQuestion second = addQuestion(QStringLiteral("Second?"), {}, 2);
    auto questions = open();
    QuestionDetailState &detail = questions->detail();

    // Showing and switching without typing writes nothing.
    questions->select(second.id);
    // Going there and back gives both switches a chance to write; the unchanged time shows that
    // neither did.
    questions->select(first.id);
    EXPECT_EQ(stored(first.id).updatedAt, first.updatedAt);

    // The two fields treat blank text differently. A question cannot be empty, so the draft falls
    // back to "First?", while a blank focus is a valid choice and trims to nothing.
    detail.setQuestionText(QStringLiteral("   "));
    detail.setFocus(QStringLiteral(" \n "));
    EXPECT_EQ(detail.draft(), (QuestionDraft { first.id, QStringLiteral("First?"), QString() }));
    timer->fire();
    EXPECT_EQ(stored(first.id).question, QStringLiteral("First?"));
    EXPECT_EQ(stored(first.id).focus, QString());

    detail.setQuestionText(QStringLiteral("  How do handovers work?\n"));
    // The timer is not fired here, so the switch itself must store the trimmed text before the
    // detail shows the second question.
    questions->select(second.id);
    EXPECT_EQ(stored(first.id).question, QStringLiteral("How do handovers work?"));
    EXPECT_EQ(detail.questionText(), QStringLiteral("Second?"));
    EXPECT_EQ(detail.status(), AutosaveStatus::saved);
    // A draft whose question is gone has nothing left to store, so it counts as done and not as a
    // refusal that would be tried again.
    EXPECT_TRUE(questions->saveQuestion(QuestionDraft { QUuid::createUuid(), QStringLiteral("Gone"), {} }));
}

TEST_F(ResearchQuestionsStateTest, ARefusedEditIsKeptAcrossASwitchTheScreenGoingAndTheClose)
{
    const ResearchQuestion first = addQuestion(QStringLiteral("First?"), {}, 1);
    const ResearchQuestion second = addQuestion(QStringLiteral("Second?"), {}, 2);
    auto questions = open();

    // Refused at a switch: shown again, the edit comes back pending and is stored once the store takes it.
    failUpdatesOf("research_question");
    questions->detail().setQuestionText(QStringLiteral("Kept at a switch?"));
    // The switch goes through although the write is refused; the error is raised and the edit is
    // kept aside for the first question.
    questions->select(second.id);
    EXPECT_TRUE(questions->saveError());
    EXPECT_EQ(stored(first.id).question, QStringLiteral("First?"));
    restoreUpdatesOf("research_question");
    // Returning shows the kept edit in place of the stored text, and a status other than saved
    // tells that it is still waiting.
    questions->select(first.id);
    EXPECT_EQ(questions->detail().questionText(), QStringLiteral("Kept at a switch?"));
    EXPECT_NE(questions->detail().status(), AutosaveStatus::saved);
    timer->fire();
    EXPECT_EQ(stored(first.id).question, QStringLiteral("Kept at a switch?"));

    // Refused as the screen goes: the next visit brings it back.
    failUpdatesOf("research_question");
    questions->detail().setFocus(QStringLiteral("Kept as the screen went"));
    // Destroying the state makes the last attempt to write. The edit must be kept outside the
    // state to survive this, since the next open() builds a new one.
    questions.reset();
    restoreUpdatesOf("research_question");
    // Accepting updates again stores nothing by itself; the edit waits for the next visit.
    EXPECT_EQ(stored(first.id).focus, QString());
    questions = open();
    // The first question is the oldest and so is selected on opening, which is why its kept edit
    // shows at once.
    ASSERT_EQ(questions->selectedQuestionID(), first.id);
    EXPECT_EQ(questions->detail().focus(), QStringLiteral("Kept as the screen went"));
    EXPECT_TRUE(questions->flushEdits());
    EXPECT_EQ(stored(first.id).focus, QStringLiteral("Kept as the screen went"));

    // Refused on another question as the screen goes, and the project closes before another visit: stored then.
    questions->select(second.id);
    failUpdatesOf("research_question");
    questions->detail().setQuestionText(QStringLiteral("Kept through the close?"));
    questions.reset();
    restoreUpdatesOf("research_question");
    // Taken before the close, because the session is not to be asked for its path afterwards.
    const QString package = session().rootURL();
    // No screen is open now, so closing the project is the last chance to store the edit.
    state->closeProject();
    // Opens the package afresh, so the text found was written to disk and is not left over in
    // memory.
    const QList<ResearchQuestion> reopened = QProjectBundle::open(package).database().fetchAllResearchQuestions();
    const auto secondReopened = std::find_if(reopened.cbegin(), reopened.cend(),
                                             [&](const ResearchQuestion &row) { return row.id == second.id; });
    ASSERT_NE(secondReopened, reopened.cend());
    EXPECT_EQ(secondReopened->question, QStringLiteral("Kept through the close?"));
}

TEST_F(ResearchQuestionsStateTest, ARefusedEditIsReportedOnceHoweverOftenItIsTriedAgain)
{
    const ResearchQuestion first = addQuestion(QStringLiteral("First?"), {}, 1);
    const ResearchQuestion second = addQuestion(QStringLiteral("Second?"), {}, 2);
    auto questions = open();
    int reported = 0;
    // The signal also comes when the error is cleared. Adding bool(saveError()) counts 1 for an
    // error raised and 0 for one cleared.
    QObject::connect(questions.get(), &ResearchQuestionsState::saveErrorChanged,
                     [&] { reported += bool(questions->saveError()); });

    failUpdatesOf("research_question");
    questions->detail().setFocus(QStringLiteral("Refused"));
    timer->fire();
    EXPECT_EQ(reported, 1);
    // Clears the error, so that raising the same one again would be counted as a second report.
    questions->dismissSaveError();
    // Tried again at a switch, on the way back, and as the screen goes: refused the same way, told once.
    questions->select(second.id);
    questions->select(first.id);
    // Silence is not success: the flush still returns false while the edit cannot be stored.
    EXPECT_FALSE(questions->flushEdits());
    EXPECT_EQ(reported, 1);

    // Stored once the store takes it; a later refusal is news.
    restoreUpdatesOf("research_question");
    // A successful save ends the run of refusals, so the next refusal raises the count to 2.
    EXPECT_TRUE(questions->flushEdits());
    EXPECT_EQ(stored(first.id).focus, QStringLiteral("Refused"));
    failUpdatesOf("research_question");
    questions->detail().setFocus(QStringLiteral("Refused again"));
    timer->fire();
    EXPECT_EQ(reported, 2);
}

TEST_F(ResearchQuestionsStateTest, RailCountsAndTheSynthesisOfferFollowTheLinkedEvidence)
{
    const ResearchQuestion question = addQuestion(QStringLiteral("Trust?"));
    auto questions = open();
    EXPECT_EQ(questions->railCounts(question), QStringLiteral("0 findings · 0 excerpts"));

    const Finding finding = addFinding(QStringLiteral("Trust is earned"), question.id);
    const QList<CodeAssignment> excerpts = addCodedInterview(
        QStringLiteral("Ward A"), { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    // The rail is checked right after each link with no loading in between, so the state must
    // follow the session's changes on its own.
    link(finding, excerpts[0]);
    EXPECT_EQ(questions->railCounts(question), QStringLiteral("1 finding · 1 excerpt"));

    link(finding, excerpts[1], FindingEvidence::Role::context);
    // Two linked excerpts are not enough for a synthesis; the third, which complicates the
    // finding, makes it possible.
    EXPECT_FALSE(questions->canSynthesize());
    link(finding, excerpts[2], FindingEvidence::Role::complicates);
    EXPECT_TRUE(questions->canSynthesize());
    // Without a local model there is nothing to offer, however much evidence there is.
    EXPECT_FALSE(questions->synthesisOffer().isEnabled);
    EXPECT_EQ(questions->synthesisOffer().caption,
              QStringLiteral("Local AI is not ready. Start Ollama and install a supported model such as qwen2.5:3b — "
                             "Quillet will not download models automatically."));
    // canSynthesize() speaks of the evidence alone. The server was not probed, so there is no
    // model and no review can be made.
    EXPECT_FALSE(questions->makeSynthesisReview());
}

TEST_F(ResearchQuestionsStateTest, TheSelectedThreadIsReadWhenSelectedAndOnceForEachChangeToIt)
{
    const ResearchQuestion empty = addQuestion(QStringLiteral("Empty?"), {}, 1);
    const ResearchQuestion trust = addQuestion(QStringLiteral("Trust?"), {}, 2);
    const Finding finding = addFinding(QStringLiteral("Trust is earned"), trust.id);
    const QList<CodeAssignment> wardA = addCodedInterview(QStringLiteral("Ward A"), { QStringLiteral("one") });
    const QList<CodeAssignment> wardB
        = addCodedInterview(QStringLiteral("Ward B"), { QStringLiteral("two"), QStringLiteral("three") });
    link(finding, wardA[0]);
    link(finding, wardB[0], FindingEvidence::Role::complicates);
    auto questions = open();
    ASSERT_EQ(questions->selectedQuestionID(), empty.id);
    // A thread without evidence still has a reading, with nothing in it, so a missing reading
    // means something else than an empty one.
    ASSERT_TRUE(questions->selectedReading());
    EXPECT_EQ(questions->selectedReading()->questionID(), empty.id);

    // A thread with evidence is read for the question selected; the other question's reading is never shown
    // in its place.
    questions->select(trust.id);
    // Before the read is settled the reading may be absent or already there, and both are fine as
    // long as it is not the empty question's.
    EXPECT_TRUE(!questions->selectedReading() || questions->selectedReading()->questionID() == trust.id);
    settle(session());
    ASSERT_TRUE(questions->selectedReading());
    EXPECT_EQ(questions->selectedReading()->questionID(), trust.id);
    EXPECT_EQ(questions->selectedReading()->evidenceCount(), 2);
    EXPECT_EQ(questions->selectedReading()->caseCount(), 2);
    EXPECT_EQ(questions->selectedReading()->reading(finding.id).complicationCount, 1);

    // Another screen links evidence: the rail and the reading follow, from one read.
    QSignalSpy reloads(questions.get(), &ResearchQuestionsState::dataChanged);
    link(finding, wardB[1]);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(questions->railCounts(trust), QStringLiteral("1 finding · 3 excerpts"));
    EXPECT_EQ(questions->selectedReading()->evidenceCount(), 3);
    // The total covers the whole project: the two wards and the fixture's sample recording.
    EXPECT_EQ(questions->selectedReading()->totalCaseCount(), 3);

    // Coding that no thread holds reads nothing.
    CodeAssignment coding = wardA[0];
    coding.id = QUuid::createUuid();
    session().insertCodeAssignment(coding);
    // Gives an unwanted reload time to arrive; without the wait the count could still be 1 by
    // luck.
    settle(session());
    EXPECT_EQ(reloads.count(), 1);
}

TEST_F(ResearchQuestionsStateTest, ASwitchNeverShowsTheReadingOfTheQuestionLeftNorKeepsItAfterAFailedRead)
{
    const ResearchQuestion trust = addQuestion(QStringLiteral("Trust?"), {}, 1);
    const ResearchQuestion handover = addQuestion(QStringLiteral("Handover?"), {}, 2);
    const Finding earned = addFinding(QStringLiteral("Trust is earned"), trust.id);
    const Finding bedside = addFinding(QStringLiteral("Handover at the bedside"), handover.id);
    const QList<CodeAssignment> ward
        = addCodedInterview(QStringLiteral("Ward A"), { QStringLiteral("one"), QStringLiteral("two") });
    link(earned, ward[0]);
    link(bedside, ward[1]);
    auto questions = open();
    ASSERT_EQ(questions->selectedReading()->questionID(), trust.id);
    // Created after the first reading is in, so it records the switches alone.
    QSignalSpy readings(questions.get(), &ResearchQuestionsState::readingChanged);

    // The new question's thread has been read but its answer is not in yet: nothing of the question left shows.
    questions->select(handover.id);
    // Waits for the background jobs without delivering their result to the state, which holds the
    // test at the point between read and shown.
    ASSERT_TRUE(session().jobs().waitForIdle(10000));
    EXPECT_TRUE(questions->isReadingThread());
    EXPECT_FALSE(questions->selectedReading());
    settle(session());
    EXPECT_FALSE(questions->isReadingThread());
    ASSERT_TRUE(questions->selectedReading());
    EXPECT_EQ(questions->selectedReading()->questionID(), handover.id);

    // A thread that cannot be read: the alert, no reading, and the detail told that none is coming.
    execute("ALTER TABLE segment RENAME TO segment_gone");
    questions->select(trust.id);
    // The switch may itself announce that the old reading went. Clearing the spy here leaves only
    // the signal of the failed read to be counted.
    readings.clear();
    settle(session());
    ASSERT_TRUE(questions->loadError());
    EXPECT_FALSE(questions->isReadingThread());
    EXPECT_FALSE(questions->selectedReading());
    // Exactly one signal tells the detail to stop waiting, although there is no reading to show.
    EXPECT_EQ(readings.count(), 1);
}

TEST_F(ResearchQuestionsStateTest, AQuestionCreatedWhileTheScreenReadsStaysAndStaysSelected)
{
    addQuestion(QStringLiteral("Oldest?"), {}, 1);
    auto timer = std::make_unique<ManualTimer>();
    // Built directly, because open() would settle the read and close the gap this test needs.
    ResearchQuestionsState questions(session(), QUrl(), std::move(timer));
    questions.loadData();
    // The read has what the store held before the write; it has not been shown yet.
    ASSERT_TRUE(session().jobs().waitForIdle(10000));
    // Confirms that the old result is still undelivered; otherwise the creation below would not
    // overlap with a read.
    ASSERT_TRUE(questions.isLoading());

    questions.createQuestion(QStringLiteral("Newest?"), {});
    settle(session());

    // The read that lands now was made before "Newest?" existed. Taking it over as it is would
    // drop the new question and its selection.
    ASSERT_EQ(questions.questions().size(), 2);
    EXPECT_EQ(questions.selectedQuestion()->question, QStringLiteral("Newest?"));
    EXPECT_EQ(questions.detail().questionText(), QStringLiteral("Newest?"));
}

TEST_F(ResearchQuestionsStateTest, TheProbeFindsThePreferredModelOfTheLocalServer)
{
    FakeOllamaServer server;
    // The preferred model is listed second, so taking the first installed one would fail.
    server.setInstalledModels({ QStringLiteral("llama3:8b"), QStringLiteral("qwen2.5:3b") });
    addQuestion(QStringLiteral("Trust?"));
    auto questions = open(server.baseUrl());
    // The spy must exist before the probe starts, or a quick answer would be missed.
    QSignalSpy found(questions.get(), &ResearchQuestionsState::aiEnvironmentChanged);

    questions->probeServer();
    ASSERT_TRUE(found.wait(10000));
    EXPECT_EQ(questions->synthesisModel(), QStringLiteral("qwen2.5:3b"));
    // One probe asks the server for its model list once.
    EXPECT_EQ(server.tagsCount(), 1);
    EXPECT_TRUE(questions->makeSynthesisReview());

    auto unreachable = open();
    QSignalSpy nothing(unreachable.get(), &ResearchQuestionsState::aiEnvironmentChanged);
    unreachable->probeServer();
    // The signal comes for a failed probe too, so a listener is not left waiting; the environment
    // and the model just stay empty.
    ASSERT_TRUE(nothing.wait(10000));
    EXPECT_FALSE(unreachable->aiEnvironment());
    EXPECT_FALSE(unreachable->synthesisModel());
}

TEST_F(ResearchQuestionsStateTest, AFailedReadKeepsTheNewListsAndReportsIt)
{
    addQuestion(QStringLiteral("Kept?"));
    addFinding(QStringLiteral("Read"));
    // Questions and findings stay readable while the evidence does not, so the load fails partway.
    execute("ALTER TABLE finding_evidence RENAME TO finding_evidence_gone");
    auto timer = std::make_unique<ManualTimer>();
    ResearchQuestionsState questions(session(), QUrl(), std::move(timer));

    questions.loadData();
    settle(session());

    ASSERT_TRUE(questions.loadError());
    // The lists that could be read are shown beside the error instead of being thrown away with
    // it.
    EXPECT_EQ(questions.questions().size(), 1);
    EXPECT_EQ(questions.findings().size(), 1);
    // No question is selected after a failed load, although there is one in the list.
    EXPECT_FALSE(questions.selectedQuestionID());
}

} // namespace
