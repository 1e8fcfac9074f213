/*
 * Exercises semantic search at three levels: the pure rules for labels and rows, the state object
 * that probes a server and runs searches, and the widgets on top of it. The fixture stores two
 * recordings of three lines each, and the model names installed on a local fake server decide
 * whether a search embeds or screens. A test waits for the probe before it searches, then waits
 * for the search to end or cancels it. Held stores and delayed answers keep a search in flight
 * long enough to cancel, and jobs are settled before a test asserts that nothing more was shown.
 */
#include "../HeldStore.h"
#include "../ModelChecks.h"
#include "../ProjectFixture.h"

#include <app/ProjectSession.h>
#include <design/BrevaneButton.h>
#include <design/BrevaneText.h>
#include <search/SemanticSearchState.h>
#include <search/SemanticSearchView.h>
#include <shell/MainWindow.h>
#include <shell/ProjectView.h>
#include <shell/ProjectViewState.h>
#include <shell/RootView.h>
#include <shell/ScreenRouter.h>
#include <support/http/FakeOllamaServer.h>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>

#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <limits>

using QuilletTest::FakeOllamaServer;
using QuilletTest::HeldStore;
using QuilletTest::TestHttpResponse;
using Content = SemanticSearchState::Content;

namespace {

// Makes a two-second segment with a fresh id, so a test has to refer to it through the returned
// object. No speaker at all and an id that matches no speaker are different inputs, and the row
// test below uses both.
Segment line(const QUuid &recordingId, std::optional<QUuid> speakerId, double start, const QString &text, int order)
{
    Segment segment;
    segment.id = QUuid::createUuid();
    segment.recordingId = recordingId;
    segment.speakerId = speakerId;
    segment.start = start;
    segment.end = start + 2;
    segment.text = text;
    segment.orderIndex = order;
    segment.createdAt = QDateTime::currentDateTimeUtc();
    // Copied rather than read from the clock again, so the two stamps are equal.
    segment.updatedAt = segment.createdAt;
    return segment;
}

TEST(SemanticSearchRulesTest, TimecodesRelevanceAndProgressRead)
{
    // Fractions are cut, not rounded: 59.9 stays 00:59 and 3599.9 stays 59:59, while 3600 is the
    // first value with an hour part. Negative and NaN starts read as zero.
    const std::pair<double, const char *> starts[] = {
        { 0.4, "00:00" },      { 59.9, "00:59" }, { 3599.9, "59:59" },       { 3600, "1:00:00" },
        { 36000, "10:00:00" }, { -5, "00:00" },   { std::nan(""), "00:00" }, { 252, "04:12" },
    };
    for (const auto &[start, text] : starts)
        EXPECT_EQ(SemanticSearchState::timecode(start), QString::fromUtf8(text)) << start;

    using Relevance = SemanticSearchResult::Relevance;
    // Scores are rounded to the nearest percent and held between 0 and 100: 0.125 is 12.5 and
    // becomes 13, 1.3 becomes 100, -0.2 becomes 0. NaN lands on the upper bound and minus infinity
    // on the lower, so a rewritten clamp has to keep NaN on the upper side.
    const std::pair<double, const char *> scores[] = {
        { 1.3, "100% match" },          { 0.995, "100% match" },
        { 0.125, "13% match" },         { 0.8734, "87% match" },
        { 0.004, "0% match" },          { -0.2, "0% match" },
        { std::nan(""), "100% match" }, { -std::numeric_limits<double>::infinity(), "0% match" },
    };
    for (const auto &[score, text] : scores)
        EXPECT_EQ(SemanticSearchState::relevanceLabel(Relevance::similarity(score)), QString::fromUtf8(text)) << score;
    // A plain match carries no score, so it gets a word instead of a percentage.
    EXPECT_EQ(SemanticSearchState::relevanceLabel(Relevance::matched()), QStringLiteral("Relevant"));

    EXPECT_EQ(SemanticSearchState::describe(SemanticSearchProgress::indexing(3, 40)),
              QStringLiteral("Indexing 3/40\u2026"));
    EXPECT_EQ(SemanticSearchState::describe(SemanticSearchProgress::screening(20, 120)),
              QStringLiteral("Scanning 20/120 segments\u2026"));
    EXPECT_EQ(SemanticSearchState::coverageNote(SemanticSearchStrategy::llmScreening(QStringLiteral("m"), 120, 120)),
              QStringLiteral("Scanned 120 of 120 segments (no embedding model installed \u2014 pull nomic-embed-text "
                             "for full coverage)."));
    // An embedding search has no note at all: the optional is empty, not an empty text.
    EXPECT_FALSE(SemanticSearchState::coverageNote(SemanticSearchStrategy::embedding(QStringLiteral("nomic"))));
}

TEST(SemanticSearchRulesTest, RowsKeepTheProvidersOrderAndNameWhatIsKnown)
{
    Recording interview;
    interview.id = QUuid::createUuid();
    interview.displayName = QStringLiteral("Interview 3");
    Speaker speaker;
    speaker.id = QUuid::createUuid();
    speaker.displayName = QStringLiteral("Speaker 2");
    // 252 seconds are 4 minutes and 12 seconds, the 04:12 expected below.
    const Segment spoken = line(interview.id, speaker.id, 252, QStringLiteral("Money was tight."), 0);
    // This speaker id is missing from the speakers passed in. The row then leaves the speaker out
    // of its source line instead of showing a placeholder.
    const Segment unnamed = line(interview.id, QUuid::createUuid(), 10, QStringLiteral("We moved."), 1);
    // This recording is missing from the list too, but a recording does get a placeholder,
    // "Unknown Recording". 3700 seconds are 1:01:40.
    const Segment orphan = line(QUuid::createUuid(), std::nullopt, 3700, QStringLiteral("Alone."), 2);
    using Relevance = SemanticSearchResult::Relevance;
    // The second result names a segment that does not exist and is dropped, so four results give
    // three rows. The unscored match stands before the 0.91 one and has to stay there.
    const QList<SemanticSearchResult> results {
        { orphan.id, Relevance::matched() },
        { QUuid::createUuid(), Relevance::matched() },
        { spoken.id, Relevance::similarity(0.91) },
        { unnamed.id, Relevance::similarity(0.5) },
    };
    // The segments are passed in another order than the results, so rows that followed the
    // segments would fail the checks.
    const QList<SemanticSearchState::DisplayResult> rows
        = SemanticSearchState::display(results, { spoken, unnamed, orphan }, { interview }, { speaker });
    // Fatal on a mismatch, because the checks below index into the rows.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].sourceLine(), QStringLiteral("Unknown Recording \u00B7 1:01:40"));
    EXPECT_EQ(rows[1].sourceLine(), QStringLiteral("Speaker 2 \u00B7 Interview 3 \u00B7 04:12"));
    EXPECT_EQ(rows[1].relevanceLabel, QStringLiteral("91% match"));
    EXPECT_EQ(rows[2].sourceLine(), QStringLiteral("Interview 3 \u00B7 00:10"));
}

// A real project with two recordings, searched against the local test server.
class SemanticSearchTest : public testing::Test, public QuilletTest::ProjectFixture
{
protected:
    // Fills the project with six segments, three for each ward. Later tests count on that number:
    // "6 rows", a row count of 6 and a coverage of 6 out of 6.
    SemanticSearchTest()
        : ProjectFixture(QStringLiteral("Search"))
    {
        for (const QString &name : { QStringLiteral("Ward A"), QStringLiteral("Ward B") }) {
            Recording recording = newRecording(name);
            recording.durationSeconds = 0;
            add(recording);
            QList<Segment> lines;
            // The ward's name is put before each text, so the same sentence differs between the
            // recordings and can be given its own vector. The list's size is read before the
            // append, which gives starts of 0, 30 and 60 seconds and orders 0, 1 and 2.
            for (const QString &text : { QStringLiteral("Rent went up again and money was tight."),
                                         QStringLiteral("I felt alone on the night shift."),
                                         QStringLiteral("The new rota helped a little.") })
                lines.append(line(recording.id, std::nullopt, 30.0 * lines.size(), name + QStringLiteral(": ") + text,
                                  int(lines.size())));
            addTranscript(recording.id, lines);
        }
    }

    // Points the state at the fake server without starting a probe, so a test can still change the
    // address before it calls probe(). The open callback captures the fixture and just records its
    // arguments, so the state must not outlive the fixture.
    std::unique_ptr<SemanticSearchState> makeState()
    {
        auto state
            = std::make_unique<SemanticSearchState>(session(), [this](const QUuid &recording, const QUuid &segment) {
                  opened.append({ recording, segment });
              });
        state->setServer(server.baseUrl());
        state->setRequestTimeouts(std::chrono::milliseconds(3000), std::chrono::milliseconds(3000));
        return state;
    }

    // Starts the first probe and runs the event loop until it has ended. The probing content is
    // checked before the wait, so appear() has to switch to it at once and not when the answer
    // arrives.
    void probe(SemanticSearchState &state)
    {
        state.appear();
        EXPECT_EQ(state.content(), Content::probing);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.didProbe(); }, 10000));
    }

    // Returns when the state stops searching, whichever way that came about: rows, no rows, a
    // failure or a cancel. The caller has to check which one it was.
    void searchFor(SemanticSearchState &state, const QString &query)
    {
        state.setQuery(query);
        state.runSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.isSearching(); }, 20000));
    }

    // Lets every job the screen started end and hands over what they posted, as the window would before the
    // researcher looks again.
    void settleJobs()
    {
        // The jobs must be idle before events are processed. The other way round, a job still
        // running could post afterwards, and a check that nothing was shown would pass too early.
        ASSERT_TRUE(app->jobs().waitForIdle(10000));
        QCoreApplication::processEvents();
    }

    FakeOllamaServer server;
    // Second name for the project fixture's own member. The tests call their local search state
    // `state`, which hides that member, so they reach the job runner and the window's AppState
    // through this one.
    std::unique_ptr<AppState> &app = state;
    // Recording and segment ids in the order the open callback received them.
    QList<std::pair<QUuid, QUuid>> opened;
};

TEST_F(SemanticSearchTest, NoServerLeavesTheScreenUnavailableUntilItAnswers)
{
    std::unique_ptr<SemanticSearchState> state = makeState();
    // Replaces the address makeState() has set, before the first probe. The test needs nothing to
    // answer on this loopback port.
    state->setServer(QUrl(QStringLiteral("http://127.0.0.1:1")));
    probe(*state);
    EXPECT_EQ(state->content(), Content::unavailable);
    EXPECT_FALSE(state->canSearch());
    EXPECT_THAT(state->searchButtonToolTip().toStdString(), testing::HasSubstr("ollama serve"));

    server.setInstalledModels({ QStringLiteral("llama3.2:3b") });
    state->setServer(server.baseUrl());
    // The old probe's end must no longer count once the wait below begins. Otherwise the wait
    // would pass at once and the content would still read unavailable.
    state->probeAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->didProbe(); }, 10000));
    EXPECT_EQ(state->content(), Content::idle);
    // A query of blanks is no search.
    state->setQuery(QStringLiteral("  \n "));
    EXPECT_FALSE(state->canSearch());
    // Called directly, past any button, so the state itself has to refuse the blank query.
    state->runSearch();
    EXPECT_FALSE(state->hasSearched());
}

TEST_F(SemanticSearchTest, EmbeddingSearchFindsRowsOpensThemAndReusesTheCache)
{
    // With both kinds of model installed the embedding one is used: the search ends without a
    // coverage note, which a screening search would have.
    server.setInstalledModels({ QStringLiteral("nomic-embed-text:latest"), QStringLiteral("llama3.2:3b") });
    // The query means the same as one line of Ward B, and nothing else comes close.
    const QList<double> meaning { 0, 0, 0, 0, 0, 0, 0, 0, 50 };
    // The query is typed below with two blanks at each end and still has to get this vector.
    // Sharing it with the Ward B line is what makes that line come first with a full match.
    server.setEmbedding(QStringLiteral("money was tight"), meaning);
    server.setEmbedding(QStringLiteral("Ward B: Rent went up again and money was tight."), meaning);
    std::unique_ptr<SemanticSearchState> state = makeState();
    probe(*state);
    QStringList progress;
    // Connected after the probe, so the list holds what is reported during the searches. Signals
    // that come without a progress text are skipped.
    QObject::connect(state.get(), &SemanticSearchState::changed, [&] {
        if (state->progressText())
            progress.append(*state->progressText());
    });
    searchFor(*state, QStringLiteral("  money was tight  "));
    EXPECT_EQ(state->content(), Content::results);
    EXPECT_FALSE(state->coverageNote());
    ASSERT_FALSE(state->results().isEmpty());
    EXPECT_EQ(state->results().first().text, QStringLiteral("Ward B: Rent went up again and money was tight."));
    EXPECT_EQ(state->results().first().relevanceLabel, QStringLiteral("100% match"));
    EXPECT_THAT(progress, testing::Contains(QStringLiteral("Preparing\u2026")));
    // The first search leaves the cache file behind, and the second search below depends on it.
    EXPECT_TRUE(QFile::exists(SemanticSearchState::cacheFilePath(session().rootURL())));

    // Goes through the callback given in makeState(), so the fixture's list shows which passage
    // was asked for.
    state->openResult(state->results().first());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().second, state->results().first().segmentId);

    // The second search embeds only the query: every line's vector comes from the cache.
    const int embeddedBefore = server.embeddingCount();
    // No vector was set for this query, so the test asks that rows come back and not which ones.
    searchFor(*state, QStringLiteral("alone at night"));
    EXPECT_EQ(server.embeddingCount() - embeddedBefore, 1);
    EXPECT_EQ(state->content(), Content::results);
}

TEST_F(SemanticSearchTest, ScreeningSearchShowsItsCoverageAndEmptyAnswersSayNoPassages)
{
    // Without an embedding model the search falls back to having the chat model screen the lines.
    server.setInstalledModels({ QStringLiteral("llama3.2:3b") });
    // A well-formed answer that picks nothing. It has to end as "no results" and not as an error.
    server.answerEveryGenerate(QStringLiteral("{\"relevant\": []}"));
    std::unique_ptr<SemanticSearchState> state = makeState();
    probe(*state);
    searchFor(*state, QStringLiteral("holidays "));
    EXPECT_EQ(state->content(), Content::noResults);
    // The note stays up although there are no rows. Six of six are the three lines of both
    // recordings.
    EXPECT_EQ(
        state->coverageNote(),
        SemanticSearchState::coverageNote(SemanticSearchStrategy::llmScreening(QStringLiteral("llama3.2:3b"), 6, 6)));
    // The message quotes the field exactly as typed.
    EXPECT_EQ(state->noResultsMessage(),
              QStringLiteral("No transcript segments came back for \u201Cholidays \u201D. "
                             "Try rephrasing, or broaden the topic."));
}

TEST_F(SemanticSearchTest, AFailureAlertsAndACancelDoesNot)
{
    server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    server.answerEveryEmbedding(TestHttpResponse::json(R"({"error":"model crashed"})", 500));
    std::unique_ptr<SemanticSearchState> state = makeState();
    probe(*state);
    searchFor(*state, QStringLiteral("money"));
    // The failure is kept apart from the content, which reads noResults underneath. Dismissing
    // clears the error.
    ASSERT_TRUE(state->searchError());
    EXPECT_FALSE(state->searchError()->message.isEmpty());
    EXPECT_EQ(state->content(), Content::noResults);
    state->dismissError();
    EXPECT_FALSE(state->searchError());

    // A request that would fail too, had the search not been cancelled while it waited for it.
    TestHttpResponse slowFailure = TestHttpResponse::json(R"({"error":"model crashed"})", 500);
    // Shorter than the 3000 ms request limits set in makeState(), so without the cancel this would
    // arrive as a server error and not as a timeout.
    slowFailure.delayMilliseconds = 1500;
    server.answerEveryEmbedding(slowFailure);
    state->setQuery(QStringLiteral("money"));
    state->runSearch();
    EXPECT_EQ(state->content(), Content::searching);
    // The failed first search is already counted, so a count above one means the second search's
    // request has reached the server. The cancel therefore falls while the answer is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.embeddingCount() > 1; }, 10000));
    state->cancelSearch();
    EXPECT_FALSE(state->isSearching());
    // Gives the delayed failure its chance to arrive before the checks that no alert came up.
    settleJobs();
    EXPECT_FALSE(state->searchError());
    // One search has already ended in this test, yet after the cancel the screen counts as not
    // searched and shows idle instead of noResults.
    EXPECT_FALSE(state->hasSearched());
    EXPECT_EQ(state->content(), Content::idle);
    EXPECT_FALSE(state->progressText());
}

// Cancel pressed as the search makes its last report: the screen is idle at once, and the answer the search still
// gives, being past its last check, is not shown.
TEST_F(SemanticSearchTest, AnAnswerThatComesAfterCancelIsNotShown)
{
    server.setInstalledModels({ QStringLiteral("llama3.2:3b") });
    // The answer picks lines, so it would put rows on the screen if it were taken. An empty answer
    // could not tell a dropped result from a shown one.
    server.answerEveryGenerate(QStringLiteral("{\"relevant\": [1, 4]}"));
    std::unique_ptr<SemanticSearchState> state = makeState();
    probe(*state);
    // Built with the same function the state's wording comes from, for the six lines of the
    // project: 6 of 6 is the last report.
    const QString lastReport = SemanticSearchState::describe(SemanticSearchProgress::screening(6, 6));
    bool cancelled = false;
    // The cancel runs inside the signal's own handler and may raise the signal again. The flag is
    // set before the call so that a nested round does not cancel twice.
    QObject::connect(state.get(), &SemanticSearchState::changed, [&] {
        if (state->progressText() == lastReport && !cancelled) {
            cancelled = true;
            state->cancelSearch();
            EXPECT_FALSE(state->isSearching());
        }
    });
    // Returns as soon as the handler has cancelled, while the search's job may still be running.
    searchFor(*state, QStringLiteral("money"));
    // Without this the checks below could pass or fail for a search that was never cancelled, for
    // example after a change to the report's wording.
    ASSERT_TRUE(cancelled);
    settleJobs();
    EXPECT_FALSE(state->searchError());
    EXPECT_FALSE(state->hasSearched());
    EXPECT_EQ(state->content(), Content::idle);
    EXPECT_TRUE(state->results().isEmpty());
    EXPECT_FALSE(state->coverageNote());
}

// What the screen shows of a search, each time it redraws: its progress line, whether rows or an alert are up.
QStringList shownOf(const SemanticSearchState &state)
{
    // The progress line goes first, because a later test tells a redraw in mid-search by the
    // prefix of the first entry. An idle screen gives an empty list.
    QStringList shown;
    if (state.isSearching())
        shown.append(QStringLiteral("searching: ") + state.progressText().value_or(QString()));
    if (!state.results().isEmpty())
        shown.append(QStringLiteral("%1 rows").arg(state.results().size()));
    if (state.searchError())
        shown.append(QStringLiteral("alert: ") + state.searchError()->message);
    return shown;
}

// Atomic because a search reads the store from a job while the test polls the count.
std::atomic<int> readsBegun = 0;

// Has the plain function form the read observer is given, with no captures, which is why the count
// lives outside the test.
void countRead()
{
    ++readsBegun;
}

// Cancel while the search is still "Preparing…", its first read waiting on a store that is busy (as reading a large
// study keeps it for seconds): the screen is idle at once with the keyboard back in the field, so what is typed
// next reaches the query; the cancelled search begins no further read, asks the model nothing and shows nothing.
TEST_F(SemanticSearchTest, CancelWhilePreparingGivesTheScreenBackAtOnce)
{
    server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    SemanticSearchView view(session(), {});
    // The test makes no probe call of its own: the view starts it. The address is therefore set
    // before the view is shown.
    view.state().setServer(server.baseUrl());
    view.resize(900, 600);
    view.show();
    view.activateWindow();
    // Focus is checked below, and QApplication has a focus widget only while one of its windows is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.state().didProbe(); }, 10000));
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));

    std::optional<HeldStore> held;
    // Taken after the probe is over and the field has the focus. The optional lets the test
    // release the store halfway through.
    held.emplace(*store().dbQueue());
    // Reset before the observer goes in, so reads made up to here do not count and the search's
    // first read is number one.
    readsBegun = 0;
    DatabaseQueue::setReadObserver(&countRead);
    QTest::keyClicks(field, QStringLiteral("rota"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(view.state().progressText(), QStringLiteral("Preparing\u2026"));
    // The search's first read waits for the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readsBegun == 1; }));
    auto *cancel = view.findChild<BrevaneButton *>(QStringLiteral("contentCancelButton"));
    ASSERT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);

    // The store is still held, so none of these checks can rely on the cancelled job having ended.
    EXPECT_EQ(view.state().content(), Content::idle);
    EXPECT_FALSE(view.state().progressText());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), field) << QApplication::focusWidget()->metaObject()->className() << " "
                                                  << QApplication::focusWidget()->objectName().toStdString();
    // The keys go to whichever widget has the focus, not to the field by name. "rota" becomes
    // "rota changes" only if the field kept its text and did not select it when the focus came
    // back, since typing replaces a selection.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" changes"));
    EXPECT_EQ(view.state().query(), QStringLiteral("rota changes"));
    EXPECT_TRUE(view.state().canSearch());

    QStringList shownAfterCancel;
    // Connected after the typing, so its redraws are not recorded. Redraws of an idle screen add
    // nothing, so what remains would be progress, rows or an alert of the cancelled search.
    QObject::connect(&view.state(), &SemanticSearchState::changed, [&] { shownAfterCancel += shownOf(view.state()); });
    // The waiting read can go on only now. Settling while the store is held would use up the
    // ten-second limit.
    held.reset();
    settleJobs();
    // The observer is set on the class, not on this test's store, and would go on counting in
    // later tests.
    DatabaseQueue::setReadObserver(nullptr);
    EXPECT_EQ(shownAfterCancel.join(QStringLiteral(" | ")).toStdString(), "");
    EXPECT_EQ(view.state().content(), Content::idle);
    // The one read is the one that was already waiting at the cancel.
    EXPECT_EQ(readsBegun, 1);
    EXPECT_EQ(server.embeddingCount(), 0);
}

// A search started right after Cancel, while the cancelled one still waits for the store: the cancelled search's end
// is not taken for the new one's, which searches until it has its rows.
TEST_F(SemanticSearchTest, ASearchStartedRightAfterCancelRunsToItsOwnEnd)
{
    server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    std::unique_ptr<SemanticSearchState> state = makeState();
    probe(*state);
    std::optional<HeldStore> held;
    // Holds back the first search's read, so that search cannot end before the second one has
    // started.
    held.emplace(*store().dbQueue());
    state->setQuery(QStringLiteral("rota"));
    state->runSearch();
    state->cancelSearch();
    state->setQuery(QStringLiteral("night shift"));
    state->runSearch();
    ASSERT_TRUE(state->isSearching());

    // One entry for each redraw, starting with the second search already under way.
    QList<QStringList> shown;
    QObject::connect(state.get(), &SemanticSearchState::changed, [&] { shown.append(shownOf(*state)); });
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isSearching(); }, 20000));
    settleJobs();
    ASSERT_FALSE(shown.isEmpty());
    // Searching all along, then the rows: the first redraw that is not searching is the one with the rows.
    const auto ended = std::find_if(shown.cbegin(), shown.cend(), [](const QStringList &redraw) {
        return redraw.isEmpty() || !redraw.first().startsWith(QStringLiteral("searching"));
    });
    // Fatal, because the iterator is read on the next line.
    ASSERT_NE(ended, shown.cend());
    EXPECT_EQ(ended->join(QStringLiteral(" | ")).toStdString(), "6 rows");
    EXPECT_EQ(state->content(), Content::results);
    // Either query would give six rows, so the count cannot tell which search they belong to. The
    // texts sent to the model can: the new query comes last and the cancelled one was not sent.
    EXPECT_EQ(server.embeddedTexts().last(), QStringLiteral("night shift"));
    EXPECT_FALSE(server.embeddedTexts().contains(QStringLiteral("rota")));
}

TEST_F(SemanticSearchTest, TheViewListsRowsAndOpensThePassageFromItsLink)
{
    server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    SemanticSearchView view(session(), [this](const QUuid &recording, const QUuid &segment) {
        opened.append({ recording, segment });
    });
    QuilletTest::checkModelsUnder(&view);
    view.state().setServer(server.baseUrl());
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.state().didProbe(); }, 10000));
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("searchField"));
    QTest::keyClicks(field, QStringLiteral("rota"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.state().isSearching(); }, 20000));
    auto *list = view.findChild<QListView *>(QStringLiteral("resultList"));
    ASSERT_TRUE(list->isVisible());
    // No vectors are set in this test, and still all six lines are listed.
    ASSERT_EQ(list->model()->rowCount(), 6);
    // Rows are painted by a delegate and hold no child widgets, so the click has to be aimed by
    // geometry. The link's place is worked out from the row less its margins: an 800 by 100 row at
    // the origin becomes 792 by 94 at (4, 3). These margins must agree with those the delegate
    // paints with.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      SearchResultDelegate::openLinkRect(row.adjusted(4, 3, -4, -3)).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().second, view.state().results().first().segmentId);

    // The screen names itself where every screen does, and the link says where it leads.
    auto *title = view.findChild<BrevaneText *>(QStringLiteral("screenTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Semantic Search"));
    // Sends the help event straight to the viewport instead of hovering and waiting. sendEvent()
    // returns after the event is handled, so the tooltip can be read at once; a hidden one reads
    // as an empty text.
    const auto toolTipAt = [list](const QPoint &point) {
        QHelpEvent help(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(toolTipAt(SearchResultDelegate::openLinkRect(row.adjusted(4, 3, -4, -3)).center()),
              QStringLiteral("Jump to this passage in its transcript \u2014 hear it in context, edit it, or code it"));
    // 20 pixels in from the corner is on the row but off the link, so the tooltip has to change to
    // the row's source line.
    EXPECT_EQ(toolTipAt(row.topLeft() + QPoint(20, 20)), view.state().results().first().sourceLine());
}

// A search cancelled from its Cancel button leaves the keyboard on a control of the screen: the button goes away under
// the keyboard, and the window's next control is "Close Project".
TEST_F(SemanticSearchTest, CancellingASearchFromItsButtonLeavesTheKeyboardInTheScreen)
{
    server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    TestHttpResponse slow = FakeOllamaServer::embeddingAnswer({ 0.1, 0.2, 0.3 });
    // Keeps the search running while the test moves the focus to Cancel and presses it.
    slow.delayMilliseconds = 3000;
    server.answerEveryEmbedding(slow);
    // The whole window is needed here: in a view shown alone the focus would have no other control
    // to escape to.
    MainWindow window(*app);
    window.resize(1180, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ProjectView *projectView = window.rootView()->projectView();
    // Selecting the sidebar item makes the router show the search screen, which the cast below
    // confirms.
    projectView->state().setSelection(ProjectSidebarItem::semanticSearch());
    auto *view = qobject_cast<SemanticSearchView *>(projectView->router()->currentScreen());
    ASSERT_NE(view, nullptr);
    view->state().setServer(server.baseUrl());
    // The screen was created by the router with its own address, so the probe is asked for again
    // once the fake server is set.
    view->state().probeAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->state().canSearch() || view->state().didProbe(); }, 10000));
    // A disabled field takes neither focus nor keys, so typing has to wait for this.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->findChild<QLineEdit *>(QStringLiteral("searchField"))->isEnabled(); }));
    auto *field = view->findChild<QLineEdit *>(QStringLiteral("searchField"));
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, QStringLiteral("rota"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(view->state().isSearching());
    // The Cancel under the progress, taken with the mouse, then pressed: its page goes as the search stops.
    auto *cancel = view->findChild<BrevaneButton *>(QStringLiteral("contentCancelButton"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isVisible(); }));
    // Qt passes the focus on when the focused widget is hidden, so the button must really hold it
    // before it is pressed.
    cancel->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    QTest::keyClick(cancel, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->state().isSearching(); }, 10000));
    // Lets queued events run, so a focus change made a moment later is seen too.
    QCoreApplication::processEvents();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // A widget is not its own ancestor in Qt, so focus resting on the view itself fails as well.
    EXPECT_TRUE(view->isAncestorOf(focused)) << focused->metaObject()->className();
    EXPECT_TRUE(focused->isVisible() && focused->isEnabled());
    // A control, not the page the search's page gave way to, which takes no key.
    EXPECT_TRUE(focused->focusPolicy() & Qt::TabFocus) << focused->metaObject()->className();
}

} // namespace
