/*
 * Exercises theme discovery end to end against a fake Ollama HTTP server and a real project store.
 * A typical test writes transcript lines, sets the canned answer, builds the state, runs it until
 * the phase leaves running, then checks the candidates or the failure text. Accepting a candidate
 * is checked through the store and the change signal, and discarding through what later calls do.
 * The canned answer must be in place before the run starts, and existing codes must be added
 * before the state is built, because it receives the code list at construction.
 */
#include "../LateAnswers.h"
#include "CodebookFixture.h"

#include <codebook/ThemeDiscoveryState.h>
#include <support/http/FakeOllamaServer.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Phase = ThemeDiscoveryState::Phase;
using QuilletTest::CodebookFixture;
using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;

// Builds the JSON text the model would reply with, an object whose "themes" array holds one entry
// per pair. Each entry gets the same fixed quote, which occurs in none of the transcript lines
// used here, so these tests don't depend on a quote matching its source.
QString themesAnswer(const QList<std::pair<QString, QString>> &themes)
{
    QJsonArray list;
    for (const auto &[name, definition] : themes)
        list.append(QJsonObject { { QStringLiteral("name"), name },
                                  { QStringLiteral("definition"), definition },
                                  { QStringLiteral("quote"), QStringLiteral("a quote") } });
    return QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("themes"), list } }).toJson());
}

class ThemeDiscoveryStateTest : public CodebookFixture
{
protected:
    // Fetches the codes at the moment of the call, so a code added afterwards is not in the list
    // the state was given.
    std::unique_ptr<ThemeDiscoveryState> makeState()
    {
        return std::make_unique<ThemeDiscoveryState>(session(), store().fetchAllCodes(), QStringLiteral("qwen2.5:3b"),
                                                     server.baseUrl());
    }

    // Runs until the phase leaves running.
    void run(ThemeDiscoveryState &state)
    {
        // startRun() has to enter running before it returns. Otherwise the wait below would end at
        // once on the old phase, for example the failed phase left by a first attempt.
        state.startRun();
        EXPECT_EQ(state.phase(), Phase::running);
        // qWaitFor keeps the event loop turning so network replies can be delivered. A timeout
        // after 10 seconds is recorded as a failure, but the calling test still continues.
        EXPECT_TRUE(QTest::qWaitFor([&] { return state.phase() != Phase::running; }, 10000));
    }

    // GoogleTest builds a new fixture for each test, so the request count starts afresh. States
    // are locals of the test body and are destroyed before this server.
    FakeOllamaServer server;
};

TEST_F(ThemeDiscoveryStateTest, NothingTranscribedFailsWithoutAskingTheModel)
{
    auto state = makeState();
    run(*state);
    EXPECT_EQ(state->phase(), Phase::failed);
    EXPECT_EQ(state->failureMessage(),
              QStringLiteral("This project has no transcribed recordings yet \u2014 "
                             "transcribe something first, then discover themes."));
    EXPECT_EQ(state->closeTitle(), QStringLiteral("Close"));
    // The failure has to come from the empty transcript itself, before a generate request is sent.
    EXPECT_EQ(server.generateCount(), 0);
}

TEST_F(ThemeDiscoveryStateTest, LinesOfSeveralRecordingsInterleaveAndAServerErrorCanBeRetried)
{
    addLines(addRecording(QStringLiteral("A")),
             { QStringLiteral("a one"), QStringLiteral("a two"), QStringLiteral("a three") });
    addLines(addRecording(QStringLiteral("B")),
             { QStringLiteral("b one"), QStringLiteral("b two"), QStringLiteral("b three") });
    server.answerEveryGenerate(TestHttpResponse::json("{}", 503));
    auto state = makeState();

    run(*state);
    EXPECT_EQ(state->phase(), Phase::failed);
    EXPECT_EQ(state->failureMessage(), QStringLiteral("Ollama returned an unexpected response: HTTP status 503"));
    // The expected order takes one line from each recording in turn: a one, b one, a two, b two, a
    // three, b three.
    const std::string prompt = server.generatePrompts().last().toStdString();
    const auto at = [&](const char *text) { return prompt.find(text); };
    EXPECT_LT(at("a one"), at("b one"));
    EXPECT_LT(at("b one"), at("a two"));
    EXPECT_LT(at("a two"), at("b two"));
    EXPECT_LT(at("b two"), at("a three"));
    EXPECT_LT(at("a three"), at("b three"));

    server.answerEveryGenerate(FakeOllamaServer::generateAnswer(
        themesAnswer({ { QStringLiteral("Fatigue"), QStringLiteral("Tiredness.") } })));
    // Reuses the same state, so this also checks that a run can start from the failed phase.
    run(*state);
    EXPECT_EQ(state->phase(), Phase::reviewing);
    ASSERT_EQ(state->candidates().size(), 1);
    EXPECT_EQ(state->candidates().first().name, QStringLiteral("Fatigue"));
}

TEST_F(ThemeDiscoveryStateTest, AcceptedThemesBecomeTopLevelCodesInPaletteColours)
{
    addLines(addRecording(QStringLiteral("A")), { QStringLiteral("Long nights again.") });
    addCode(QStringLiteral("Existing"), std::nullopt, QStringLiteral("#4C7CF0"));
    addCode(QStringLiteral("Lower case"), std::nullopt, QStringLiteral("#e0684b"));
    server.answerEveryGenerate(FakeOllamaServer::generateAnswer(
        themesAnswer({ { QStringLiteral("Fatigue"), QStringLiteral("Tiredness.") },
                       { QStringLiteral("Handover"), QStringLiteral("Passing on work.") },
                       { QStringLiteral("Rotas"), QStringLiteral("Schedules.") } })));
    auto state = makeState();
    // Attached before the run, so a signal emitted during discovery would also be counted. The
    // total of 2 below therefore belongs to the two successful accepts alone.
    QSignalSpy codebookChanged(state.get(), &ThemeDiscoveryState::codebookChanged);
    run(*state);
    ASSERT_EQ(state->candidates().size(), 3);
    EXPECT_EQ(state->acceptedCountText(), QStringLiteral("0 added to codebook"));

    // The exact text counts: a lower-case spelling does not take the palette's colour.
    state->accept(state->candidates().at(0));
    // Candidates stay in the list after being accepted or discarded, so positions 1 and 2 still
    // mean Handover and Rotas in the following calls.
    state->discard(state->candidates().at(2).id);
    state->accept(state->candidates().at(2)); // discarded: not until restored
    state->accept(state->candidates().at(1));
    EXPECT_EQ(codebookChanged.count(), 2);
    EXPECT_EQ(state->acceptedCountText(), QStringLiteral("2 added to codebook"));
    EXPECT_EQ(state->closeTitle(), QStringLiteral("Done"));

    QHash<QString, Code> byName;
    for (const Code &code : store().fetchAllCodes())
        byName.insert(code.name, code);
    // Two codes existed and two themes were accepted, which makes four; the discarded Rotas must
    // not be stored. Checking the size first also matters because operator[] on a QHash inserts a
    // default entry for a missing key.
    ASSERT_EQ(byName.size(), 4);
    EXPECT_EQ(byName[QStringLiteral("Fatigue")].colorHex, QStringLiteral("#E0684B"));
    EXPECT_EQ(byName[QStringLiteral("Handover")].colorHex, QStringLiteral("#3FA46A"));
    EXPECT_EQ(byName[QStringLiteral("Fatigue")].definition, QStringLiteral("Tiredness."));
    EXPECT_EQ(byName[QStringLiteral("Fatigue")].parentId, std::nullopt);

    state->restore(state->candidates().at(2).id);
    EXPECT_FALSE(state->discardedIds().contains(state->candidates().at(2).id));
}

TEST(ThemeDiscoveryColourTest, AFullPaletteCyclesByTheNumberAccepted)
{
    // Palette colours in use, in palette positions; -> the colour the next theme gets.
    struct Case
    {
        QList<int> used;
        QString expected;
    };
    // The first free position wins: with 0 and 2 used the answer is position 1, and with 0 to 8
    // used it is position 9. With all ten used and nothing accepted yet, the choice starts again
    // at position 0.
    const QList<Case> cases {
        { {}, QStringLiteral("#4C7CF0") },
        { { 0, 2 }, QStringLiteral("#E0684B") },
        { { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, QStringLiteral("#A8663C") },
        { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, QStringLiteral("#4C7CF0") },
    };
    QuilletTest::AppStateFixture fixture;
    auto app = fixture.launch();
    ASSERT_TRUE(QuilletTest::landed(*app, app->createProject(fixture.packagePath(QStringLiteral("Palette")))));
    for (const Case &row : cases) {
        QList<Code> codes;
        for (const int position : row.used) {
            Code code;
            code.id = QUuid::createUuid();
            code.colorHex = ThemeDiscoveryState::palette().at(position);
            codes.append(code);
        }
        // No run is started here, so an empty URL and a dummy model name are enough.
        const ThemeDiscoveryState state(*app->currentSession(), codes, QStringLiteral("m"), QUrl());
        EXPECT_EQ(state.nextThemeColor(), row.expected);
    }
}

TEST_F(ThemeDiscoveryStateTest, AFailedInsertKeepsTheCandidateOffered)
{
    addLines(addRecording(QStringLiteral("A")), { QStringLiteral("Long nights again.") });
    server.answerEveryGenerate(FakeOllamaServer::generateAnswer(
        themesAnswer({ { QStringLiteral("Fatigue"), QStringLiteral("Tiredness.") } })));
    auto state = makeState();
    run(*state);
    ASSERT_EQ(state->candidates().size(), 1);

    // Blocked only after the run, so discovery succeeds and the accept is the step that fails.
    blockWrites(QStringLiteral("code"), QStringLiteral("INSERT"));
    state->accept(state->candidates().first());
    // Must be an ASSERT, since the next line dereferences the error.
    ASSERT_TRUE(state->saveError());
    EXPECT_THAT(state->saveError()->message.toStdString(), testing::HasSubstr("locked for this test"));
    EXPECT_TRUE(state->acceptedIds().isEmpty());
    EXPECT_EQ(state->closeTitle(), QStringLiteral("Close"));
}

TEST_F(ThemeDiscoveryStateTest, ARunCancelledOnCloseAppliesNothing)
{
    addLines(addRecording(QStringLiteral("A")), { QStringLiteral("Long nights again.") });
    TestHttpResponse slow = FakeOllamaServer::generateAnswer(
        themesAnswer({ { QStringLiteral("Fatigue"), QStringLiteral("Tiredness.") } }));
    // The delay leaves time to cancel after the request has arrived but before its answer is sent.
    slow.delayMilliseconds = 400;
    server.answerEveryGenerate(slow);
    auto state = makeState();
    state->startRun();
    // The run() helper would wait for the result, so this waits only until the server has seen the
    // request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 1; }, 30'000));
    state->cancelRun();
    ASSERT_TRUE(QuilletTest::waitOutLateAnswers(server, 1));
    // Cancelling leaves the phase at running; the late answer must neither move it to reviewing
    // nor add candidates.
    EXPECT_EQ(state->phase(), Phase::running);
    EXPECT_TRUE(state->candidates().isEmpty());
}

} // namespace
