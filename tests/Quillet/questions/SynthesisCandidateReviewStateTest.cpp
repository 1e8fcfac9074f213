/*
 * Exercises the state behind the synthesis review, and its sheet where a button or tooltip
 * matters. A test links evidence and stores drafts first, opens a review, then calls
 * loadExisting() or startRun() and settles before looking at the phase. loadExisting() shows
 * stored undecided drafts, or goes on to a run when there are none, provided the linked material
 * suffices. Results are checked both in the review and in the store, since a batch must replace
 * the old drafts whole or leave them alone. The last test covers the static text helpers without
 * any fixture.
 */
#include "../PointerInput.h"
#include "../memos/InquiryFixture.h"

#include <app/JobRunner.h>
#include <design/BrevaneButton.h>
#include <questions/SynthesisCandidateReviewSheet.h>
#include <questions/SynthesisCandidateReviewState.h>
#include <support/http/FakeOllamaServer.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gmock/gmock.h>

using namespace QuilletTest;
using Phase = SynthesisCandidateReviewState::Phase;

namespace {

// One question whose finding links accepted excerpts from two interviews (three links), unless a test asks for
// less.
class SynthesisCandidateReviewStateTest : public testing::Test, public InquiryFixture
{
protected:
    SynthesisCandidateReviewStateTest()
    {
        server.setInstalledModels({ QStringLiteral("qwen2.5:3b") });
        // The excerpts are created but not linked here, because the number of links and of
        // interviews behind them decides whether a run is allowed, and tests vary both.
        question = addQuestion(QStringLiteral("How is trust built on night shifts?"));
        finding = addFinding(QStringLiteral("Trust is earned at handover"), question.id);
        wardA = addCodedInterview(QStringLiteral("Ward A"),
                                  { QStringLiteral("We always hand over at the bedside."),
                                    QStringLiteral("Nobody checks the notes twice.") });
        wardB = addCodedInterview(QStringLiteral("Ward B"), { QStringLiteral("Handover is a formality here.") });
    }

    // Three excerpts from two interviews sit exactly on both minimums, so leaving out one link
    // from either ward would stop the run for lack of material.
    void linkAll()
    {
        link(finding, wardA[0]);
        link(finding, wardA[1]);
        link(finding, wardB[0], FindingEvidence::Role::complicates);
    }

    // Builds a review without loading anything; the caller chooses between loadExisting() and
    // startRun(). A test may open several reviews in turn, and all of them report into the same
    // counter and id list.
    std::unique_ptr<SynthesisCandidateReviewState> open()
    {
        auto review = std::make_unique<SynthesisCandidateReviewState>(session(), question, QStringLiteral("qwen2.5:3b"),
                                                                      server.baseUrl());
        // Shorter than the 15 seconds settle() allows for one wait, so a request that gets no
        // answer times out before that wait does.
        review->setRequestTimeout(std::chrono::milliseconds(5000));
        SynthesisCandidateReviewState::Callbacks callbacks;
        callbacks.onDecisionsChanged = [this] { ++decisionsChanged; };
        callbacks.onAcceptedFinding = [this](const QUuid &id) { acceptedFindings.append(id); };
        review->setCallbacks(std::move(callbacks));
        return review;
    }

    // Lets the reads and a run they start finish and deliver their outcomes.
    void settle()
    {
        // Delivering one outcome can queue the next job, as when the read of stored drafts finds
        // none and starts a run. A single wait would return before that second job, so waiting and
        // delivering are repeated.
        for (int round = 0; round < 5; ++round) {
            ASSERT_TRUE(session().jobs().waitForIdle(15000));
            QCoreApplication::processEvents();
        }
    }

    // Builds the JSON the model would return, keeping the order of candidates and citations. One
    // claim with two citations becomes one object whose evidence array has two id and role pairs;
    // the uncertainty text is the same for each.
    static QString answer(const QList<QPair<QString, QList<QPair<QUuid, QString>>>> &candidates)
    {
        QJsonArray list;
        for (const auto &[claim, citations] : candidates) {
            QJsonArray evidence;
            for (const auto &[id, role] : citations)
                evidence.append(QJsonObject { { QStringLiteral("id"), id.toString(QUuid::WithoutBraces) },
                                              { QStringLiteral("role"), role } });
            list.append(QJsonObject { { QStringLiteral("claim"), claim },
                                      { QStringLiteral("evidence"), evidence },
                                      { QStringLiteral("uncertainty"), QStringLiteral("Two wards only.") } });
        }
        // A default QJsonValue is null, so the answer states explicitly that material was not
        // insufficient.
        return QString::fromUtf8(
            QJsonDocument(QJsonObject { { QStringLiteral("candidates"), list },
                                        { QStringLiteral("insufficient_material"), QJsonValue() } })
                .toJson(QJsonDocument::Compact));
    }

    // Writes a draft straight to the store, so it must be called before the review loads. The
    // minutes set the creation time, and with it the place in the queue, where the newest draft
    // comes first. Its only evidence is the first excerpt of Ward A.
    SynthesisCandidate storedCandidate(const QString &claim, SynthesisCandidate::Status status, int minutes)
    {
        SynthesisCandidate candidate;
        candidate.id = QUuid::createUuid();
        candidate.researchQuestionId = question.id;
        candidate.claim = claim;
        candidate.uncertainty = QStringLiteral("Unclear.");
        candidate.evidenceLinks = { { wardA[0].id, SynthesisCandidate::EvidenceRole::supports } };
        candidate.model = QStringLiteral("qwen2.5:3b");
        candidate.status = status;
        candidate.createdAt = at(minutes);
        session().insertSynthesisCandidates({ candidate });
        return candidate;
    }

    // Reads the store and not the review, so a check made with it sees what was really saved, in
    // the order the store returns it.
    QList<SynthesisCandidate> stored(SynthesisCandidate::Status status) const
    {
        QList<SynthesisCandidate> result;
        for (const SynthesisCandidate &candidate : store().fetchSynthesisCandidates(question.id)) {
            if (candidate.status == status)
                result.append(candidate);
        }
        return result;
    }

    FakeOllamaServer server;
    ResearchQuestion question;
    Finding finding;
    QList<CodeAssignment> wardA;
    QList<CodeAssignment> wardB;
    // Goes up once for a stored batch and once for a dismissal. An acceptance leaves it alone and
    // is reported through acceptedFindings.
    int decisionsChanged = 0;
    QList<QUuid> acceptedFindings;
};

TEST_F(SynthesisCandidateReviewStateTest, StoredUndecidedDraftsAreShownWithoutAskingTheModel)
{
    linkAll();
    // The older draft is inserted first, so the expected order of newer before older cannot come
    // from insertion order.
    const SynthesisCandidate older
        = storedCandidate(QStringLiteral("Older draft"), SynthesisCandidate::Status::pending, 1);
    const SynthesisCandidate newer
        = storedCandidate(QStringLiteral("Newer draft"), SynthesisCandidate::Status::pending, 2);
    // This one has the latest time and would head the queue if decided drafts were not left out.
    storedCandidate(QStringLiteral("Decided"), SynthesisCandidate::Status::accepted, 3);
    auto review = open();

    review->loadExisting();
    settle();

    EXPECT_EQ(review->phase(), Phase::reviewing);
    ASSERT_EQ(review->candidates().size(), 2);
    EXPECT_EQ(review->candidates()[0].id, newer.id);
    EXPECT_EQ(review->candidates()[1].id, older.id);
    EXPECT_EQ(review->selectedCandidateID(), newer.id);
    EXPECT_EQ(review->editedClaim(), QStringLiteral("Newer draft"));
    // All three linked excerpts are loaded, although both drafts cite the same single one.
    EXPECT_EQ(review->excerptsByID().size(), 3);
    EXPECT_EQ(server.generateCount(), 0);
}

TEST_F(SynthesisCandidateReviewStateTest, TooLittleMaterialEndsWithoutARequestAndSaysWhatIsMissing)
{
    // Two excerpts from one interview miss both minimums; the message then names the missing
    // excerpts, not the missing case.
    link(finding, wardA[0]);
    link(finding, wardA[1]);
    auto review = open();
    review->loadExisting();
    settle();
    EXPECT_EQ(review->phase(), Phase::insufficientMaterial);
    EXPECT_EQ(review->phaseMessage(),
              QStringLiteral("This question currently has 2 linked excerpts across 1 represented case. Synthesis needs "
                             "at least 3 accepted excerpts linked to this question's findings. Link evidence in the "
                             "Findings workspace first."));

    // Enough excerpts, but all from one of the project's interviews: the message names the missing cases.
    const Finding second = addFinding(QStringLiteral("Second reading"), question.id);
    // The excerpt is already linked to the first finding. The message counts links, so 2 + 1 gives
    // 3 linked excerpts although only two different ones exist, and the case minimum becomes the
    // one that fails.
    link(second, wardA[0]);
    // A new review is opened so that the material is read again with the added link.
    review = open();
    review->loadExisting();
    settle();
    EXPECT_EQ(review->phase(), Phase::insufficientMaterial);
    EXPECT_EQ(review->phaseMessage(),
              QStringLiteral("This question currently has 3 linked excerpts across 1 represented case. Synthesis needs "
                             "accepted excerpts from at least 2 interview cases. Link evidence from another interview "
                             "in the Findings workspace first."));
    EXPECT_EQ(server.generateCount(), 0);
}

TEST_F(SynthesisCandidateReviewStateTest, ARunStoresOneBatchOfUndecidedDraftsInTheAnswersOrder)
{
    linkAll();
    server.answerEveryGenerate(
        answer({ { QStringLiteral("Handover builds trust"),
                   { { wardA[0].id, QStringLiteral("supports") }, { wardB[0].id, QStringLiteral("complicates") } } },
                 { QStringLiteral("Notes are not reread"), { { wardA[1].id, QStringLiteral("supports") } } } }));
    auto review = open();
    QSignalSpy progress(review.get(), &SynthesisCandidateReviewState::progressChanged);
    QList<Phase> phases;
    // By the time settle() returns the running phase is over, so the phases are recorded as they
    // change.
    QObject::connect(review.get(), &SynthesisCandidateReviewState::phaseChanged,
                     [&] { phases.append(review->phase()); });

    review->loadExisting();
    settle();
    // No stored drafts: the review runs at once.
    EXPECT_EQ(phases.value(0), Phase::running);

    ASSERT_EQ(review->phase(), Phase::reviewing);
    ASSERT_EQ(review->candidates().size(), 2);
    EXPECT_EQ(review->candidates()[0].claim, QStringLiteral("Handover builds trust"));
    EXPECT_EQ(SynthesisCandidateReviewState::roleCounts(review->candidates()[0]),
              QStringLiteral("1 supports · 1 complicates"));
    EXPECT_EQ(SynthesisCandidateReviewState::excerptCount(review->candidates()[1]), QStringLiteral("1 excerpt"));
    EXPECT_EQ(review->selectedCandidateID(), review->candidates()[0].id);
    EXPECT_GE(progress.count(), 1);
    // Two drafts were stored but as one batch, so there is one notification and not one per draft.
    EXPECT_EQ(decisionsChanged, 1);
    const QList<SynthesisCandidate> pending = stored(SynthesisCandidate::Status::pending);
    ASSERT_EQ(pending.size(), 2);
    // The drafts of a batch share their creation time, so time alone cannot order them and the
    // answer's order has to be kept some other way. They also share prompt hash and raw response,
    // having come from one request.
    EXPECT_EQ(pending[0].createdAt, pending[1].createdAt);
    EXPECT_EQ(pending[0].model, QStringLiteral("qwen2.5:3b"));
    EXPECT_FALSE(pending[0].promptHash.isEmpty());
    EXPECT_EQ(pending[0].promptHash, pending[1].promptHash);
    EXPECT_EQ(pending[0].rawResponse, pending[1].rawResponse);
    EXPECT_EQ(server.generateCount(), 1);
}

TEST_F(SynthesisCandidateReviewStateTest, RunAgainKeepsTheDraftsUntilANewBatchIsStored)
{
    linkAll();
    const SynthesisCandidate draft
        = storedCandidate(QStringLiteral("Undecided"), SynthesisCandidate::Status::pending, 1);
    const SynthesisCandidate decided
        = storedCandidate(QStringLiteral("Dismissed"), SynthesisCandidate::Status::dismissed, 2);
    // Only the explicit run below meets this error: loadExisting() finds the undecided draft and
    // sends no request.
    server.answerEveryGenerate(TestHttpResponse::json("{\"error\":\"overloaded\"}", 500));
    auto review = open();
    review->loadExisting();
    settle();

    // Passing true asks for the undecided drafts to be replaced. The old draft may go only once a
    // new batch is ready to be stored, so after the failed run it is still there.
    review->startRun(true);
    settle();
    EXPECT_EQ(review->phase(), Phase::failed);
    EXPECT_THAT(review->phaseMessage().toStdString(), testing::HasSubstr("HTTP status 500"));
    EXPECT_EQ(stored(SynthesisCandidate::Status::pending).size(), 1);

    server.answerEveryGenerate(
        answer({ { QStringLiteral("Fresh draft"), { { wardA[0].id, QStringLiteral("supports") } } } }));
    review->startRun(true);
    settle();
    ASSERT_EQ(review->phase(), Phase::reviewing);
    const QList<SynthesisCandidate> pending = stored(SynthesisCandidate::Status::pending);
    // The fresh draft took the place of the undecided one, while the dismissed draft is untouched
    // because replacement concerns pending drafts only.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].claim, QStringLiteral("Fresh draft"));
    EXPECT_EQ(stored(SynthesisCandidate::Status::dismissed).first().id, decided.id);
    Q_UNUSED(draft)
}

TEST_F(SynthesisCandidateReviewStateTest, TryAgainAfterAFailedRunAgainReplacesTheUndecidedDrafts)
{
    linkAll();
    storedCandidate(QStringLiteral("Undecided"), SynthesisCandidate::Status::pending, 1);
    server.answerEveryGenerate(TestHttpResponse::json("{\"error\":\"overloaded\"}", 500));
    // The sheet takes over the review, which is reached through sheet.state() from here on.
    SynthesisCandidateReviewSheet sheet(open());
    sheet.state().loadExisting();
    settle();
    ASSERT_EQ(sheet.state().phase(), Phase::reviewing);

    // "Run Again", confirmed, fails; its "Try Again" succeeds.
    sheet.state().startRun(true);
    settle();
    ASSERT_EQ(sheet.pages()->currentWidget(), sheet.unavailablePage());
    ASSERT_EQ(sheet.unavailableActionButton()->text(), QStringLiteral("Try Again"));
    server.answerEveryGenerate(
        answer({ { QStringLiteral("Fresh draft"), { { wardA[0].id, QStringLiteral("supports") } } } }));
    // The retry has to repeat the replacing run. If it ran without replacing, the old draft would
    // stay pending beside the fresh one and the reopened review would list two.
    sheet.unavailableActionButton()->click();
    settle();
    ASSERT_EQ(sheet.state().phase(), Phase::reviewing);

    // The next opening shows the new drafts only.
    auto reopened = open();
    reopened->loadExisting();
    settle();
    ASSERT_EQ(reopened->candidates().size(), 1);
    EXPECT_EQ(reopened->candidates()[0].claim, QStringLiteral("Fresh draft"));
}

// A claim the model drafted, cut after the queue's third line, is whole in the entry's tooltip and shown as
// written even where it looks like markup; a claim shown whole has no tooltip.
TEST_F(SynthesisCandidateReviewStateTest, AClaimTheQueueCutsIsWholeAsWrittenInItsTooltip)
{
    // The tags and the ampersand would vanish or change if the tooltip treated the claim as rich
    // text, so comparing with the plain string catches that.
    const QString claim = QStringLiteral("<b>Night staff</b> keep their own lists of families who ring late & the "
                                         "day team rarely hears of them, so the lists grow, travel between wards "
                                         "and outlive the nurses who began them, until the weekly meeting finds "
                                         "two lists that disagree about the same family and nobody can say which "
                                         "is older");
    storedCandidate(claim, SynthesisCandidate::Status::pending, 1);
    storedCandidate(QStringLiteral("Lists"), SynthesisCandidate::Status::pending, 2);
    SynthesisCandidateReviewSheet sheet(open());
    sheet.state().loadExisting();
    settle();
    sheet.show();
    // Whether a claim is cut depends on the laid out width of the queue, so the window must be on
    // screen before positions and tooltips are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QListView *queue = sheet.queue();
    ASSERT_EQ(queue->model()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = queue->model()->index(row, 0);
        const QString shown = index.data().toString();
        // The row is recognised by its text and not by its position. The long claim must come back
        // whole, and the short "Lists" must give an empty tooltip.
        EXPECT_EQ(QuilletTest::toolTipReadAt(queue->viewport(), queue->visualRect(index).center()),
                  shown == claim ? claim : QString())
            << shown.toStdString();
    }
}

TEST_F(SynthesisCandidateReviewStateTest, ReplacingTheDraftsIsOneWriteThatFailsWhole)
{
    const SynthesisCandidate undecided
        = storedCandidate(QStringLiteral("Undecided"), SynthesisCandidate::Status::pending, 1);
    // Copies the stored draft but takes a new id, so a single copy can be inserted without
    // clashing with the old row.
    SynthesisCandidate fresh = undecided;
    fresh.id = QUuid::createUuid();
    fresh.claim = QStringLiteral("Fresh");

    // The same draft twice breaks the batch after the old drafts were deleted: the write is undone whole.
    EXPECT_ANY_THROW(session().replacePendingSynthesisCandidates(question.id, { fresh, fresh }));
    ASSERT_EQ(stored(SynthesisCandidate::Status::pending).size(), 1);
    EXPECT_EQ(stored(SynthesisCandidate::Status::pending).first().id, undecided.id);

    // The same draft passed once goes through, which shows that the repetition, and not the draft
    // itself, broke the first call.
    EXPECT_EQ(session().replacePendingSynthesisCandidates(question.id, { fresh }), 1);
    EXPECT_EQ(stored(SynthesisCandidate::Status::pending).first().id, fresh.id);
}

TEST_F(SynthesisCandidateReviewStateTest, ClosingTheReviewMidRunChangesNothing)
{
    linkAll();
    storedCandidate(QStringLiteral("Undecided"), SynthesisCandidate::Status::pending, 1);
    server.answerEveryGenerate(TestHttpResponse::hang());
    auto review = open();
    review->startRun(true);
    // The review may be destroyed only after the request has reached the server; destroyed
    // earlier, it would test a run that had not yet asked the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() >= 1; }, 30'000));
    ASSERT_EQ(server.generateCount(), 1);

    review.reset();
    // Settling after the destruction gives a late outcome the chance to arrive, and it must
    // neither write to the store nor call back.
    settle();

    const QList<SynthesisCandidate> pending = stored(SynthesisCandidate::Status::pending);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].claim, QStringLiteral("Undecided"));
    EXPECT_EQ(decisionsChanged, 0);
}

TEST_F(SynthesisCandidateReviewStateTest, DecisionsSelectTheLastDraftAndAcceptanceTitlesCutAtSixtyCharacters)
{
    linkAll();
    const QString sixty = QString(60, u'a');
    const QString sixtyOne = QString(61, u'b');
    // Creation times run against the names: the queue shows first (minute 3), second (minute 2),
    // third (minute 1).
    const SynthesisCandidate third = storedCandidate(sixtyOne, SynthesisCandidate::Status::pending, 1);
    const SynthesisCandidate second = storedCandidate(sixty, SynthesisCandidate::Status::pending, 2);
    const SynthesisCandidate first
        = storedCandidate(QStringLiteral("Dismiss me"), SynthesisCandidate::Status::pending, 3);
    auto review = open();
    review->loadExisting();
    settle();
    ASSERT_EQ(review->selectedCandidateID(), first.id);

    review->setDecisionNote(QStringLiteral("  off topic "));
    review->dismissSelected();
    // Dismissing the first leaves second and third, and the selection jumps to the last of them,
    // not to the neighbour that moved up.
    EXPECT_EQ(review->selectedCandidateID(), third.id);
    EXPECT_EQ(decisionsChanged, 1);
    EXPECT_EQ(stored(SynthesisCandidate::Status::dismissed).first().decisionNote, QStringLiteral("off topic"));

    // A title of spaces counts as no title, so the finding is named after its claim.
    review->setFindingTitle(QStringLiteral("   "));
    review->setEditedClaim(QStringLiteral("  ") + sixtyOne + QStringLiteral("\n"));
    review->acceptSelected();
    ASSERT_EQ(acceptedFindings.size(), 1);
    // Accepting third leaves one draft; it is selected explicitly so the step does not depend on
    // where the selection went.
    review->select(second.id);
    review->acceptSelected();
    ASSERT_EQ(acceptedFindings.size(), 2);
    EXPECT_EQ(decisionsChanged, 1);
    EXPECT_TRUE(review->candidates().isEmpty());
    EXPECT_FALSE(review->selectedCandidateID());
    // An emptied queue is still a review; it neither changes the phase nor starts another run.
    EXPECT_EQ(review->phase(), Phase::reviewing);

    QHash<QUuid, Finding> findings;
    for (const Finding &stored : store().fetchAllFindings())
        findings.insert(stored.id, stored);
    // 61 characters are one too many: the title keeps 60 and gains an ellipsis. The claim of
    // exactly 60 below fits and gets none.
    EXPECT_EQ(findings.value(acceptedFindings[0]).title, sixtyOne.left(60) + QStringLiteral("…"));
    // Only surrounding spaces were added: the finding keeps the drafted claim.
    EXPECT_EQ(findings.value(acceptedFindings[0]).claim, sixtyOne);
    EXPECT_EQ(findings.value(acceptedFindings[1]).title, sixty);
    // The draft's one cited excerpt became evidence of the new finding.
    EXPECT_EQ(store().fetchEvidence(acceptedFindings[1]).size(), 1);
}

TEST_F(SynthesisCandidateReviewStateTest, ADecisionThatFailsKeepsTheDraftAndWhatWasTyped)
{
    linkAll();
    const SynthesisCandidate draft = storedCandidate(QStringLiteral("Draft"), SynthesisCandidate::Status::pending, 1);
    auto review = open();
    review->loadExisting();
    settle();
    // The draft is decided through the session behind the review's back, so the review still lists
    // it and the acceptance below runs into the stored decision.
    session().dismissSynthesisCandidate(draft.id, QString(), QDateTime::currentDateTimeUtc());

    review->setFindingTitle(QStringLiteral("My title"));
    review->acceptSelected();

    ASSERT_TRUE(review->decisionError());
    EXPECT_EQ(review->decisionError()->message, QStringLiteral("This synthesis candidate has already been decided."));
    // The failure leaves the draft in the queue and the typed title in place, so nothing has to be
    // entered again, and no finding is announced.
    EXPECT_EQ(review->candidates().size(), 1);
    EXPECT_EQ(review->findingTitle(), QStringLiteral("My title"));
    EXPECT_TRUE(acceptedFindings.isEmpty());
}

TEST(SynthesisReviewTextTest, TimecodesAndTitlesCountWholeCharacters)
{
    const struct
    {
        double seconds;
        // Fractions are dropped, so 75.5 gives 1:15. Minutes run past the hour without an hours
        // part: 3725 is 62 × 60 + 5, hence 62:05. Negative and NaN inputs fall back to 0:00.
        const char *text;
    } times[] = { { 0.9, "0:00" }, { 75.5, "1:15" }, { 3725, "62:05" }, { -4, "0:00" }, { std::nan(""), "0:00" } };
    for (const auto &row : times)
        EXPECT_EQ(SynthesisCandidateReviewState::timecode(row.seconds), QString::fromUtf8(row.text)) << row.seconds;

    const QString forty = QString(40, u'x');
    EXPECT_EQ(SynthesisCandidateReviewState::titlePlaceholder(forty), forty);
    // The placeholder cuts at 40 characters, unlike the 60 of an accepted title: 40 fit as they
    // are, and the 41st is replaced by an ellipsis.
    EXPECT_EQ(SynthesisCandidateReviewState::titlePlaceholder(forty + u'y'), forty + QStringLiteral("…"));
    // A flag is one character of two code points: the cut never splits it.
    const QString flags = QString(59, u'z') + QStringLiteral("🇫🇷🇫🇷");
    EXPECT_EQ(SynthesisCandidateReviewState::acceptanceTitle(QString(), flags),
              QString(59, u'z') + QStringLiteral("🇫🇷…"));
    // A typed title wins over the claim and is trimmed.
    EXPECT_EQ(SynthesisCandidateReviewState::acceptanceTitle(QStringLiteral("  Typed  "), flags),
              QStringLiteral("Typed"));
}

} // namespace
