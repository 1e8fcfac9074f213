/*
 * Follows a code definition draft from prompt to result: the prompt text, the parsing of the
 * model's answer, the request sent and the way each outcome reaches the caller. The exchanges run
 * against a scripted local server on the same event loop, so a test must script the answer before
 * it waits on the future. Three outcomes are kept apart: an unusable answer is an empty result, a
 * failed exchange is a typed error, and a cancellation is neither.
 */
#include "AiTestSupport.h"

#include <BrevaneAI/OllamaCodeDefinitionDrafter.h>
#include <BrevaneAI/OllamaCodeSuggestionError.h>

#include <support/http/FakeOllamaServer.h>

#include <QJsonObject>

#include <gmock/gmock.h>

using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;

namespace {

OllamaCodeDefinitionDrafter drafterFor(const QUrl &baseUrl)
{
    // The short time-out limits what a hanging answer costs a test to about one second. Tests that
    // cancel build their drafter without it.
    return OllamaCodeDefinitionDrafter(QStringLiteral("qwen2.5:3b"), baseUrl).withRequestTimeout(AiTest::shortTimeout);
}

TEST(OllamaCodeDefinitionDrafterTest, promptWithoutExamplesIsTheFixedInstruction)
{
    const QString expected = QStringLiteral(
        "You are assisting qualitative data analysis. Write a clear, academic-style codebook definition for the code "
        "named \"Trust in clinicians\". The definition must be one to two sentences a researcher could apply "
        "consistently \u2014 describe what a transcript segment must express to belong to this code. Do not restate "
        "the code name as the whole definition, and do not add examples or commentary.\n\n"
        "No example quotes are available yet \u2014 write the definition from the code name alone.\n\n"
        "Respond with ONLY a JSON object of this exact shape, no other text:\n"
        "{\"definition\": \"<one to two sentences>\"}");
    EXPECT_EQ(OllamaCodeDefinitionDrafter::buildPrompt(QStringLiteral("Trust in clinicians"), {}), expected);
    // Quotes that hold only white space count as no quotes, so the prompt must not announce
    // examples and then list none.
    EXPECT_EQ(OllamaCodeDefinitionDrafter::buildPrompt(QStringLiteral("Trust in clinicians"),
                                                       { QStringLiteral("  "), QStringLiteral("\n") }),
              expected);
}

TEST(OllamaCodeDefinitionDrafterTest, promptListsTheFirstSixNonBlankQuotesTrimmed)
{
    // The second quote is blank and must be dropped before the limit of six is applied. Were it
    // counted, the list would end at \"five\"; as it is, \"six\" is the last one in and \"seven\"
    // is left out.
    const QStringList quotes = {
        QStringLiteral("  She said \"never again\"  "),
        QStringLiteral(" "),
        QStringLiteral("two"),
        QStringLiteral("three"),
        QStringLiteral("four"),
        QStringLiteral("five"),
        QStringLiteral("six"),
        QStringLiteral("seven"),
    };
    const QString prompt = OllamaCodeDefinitionDrafter::buildPrompt(QStringLiteral("Cost"), quotes);
    // The outer spaces are gone, but quotation marks inside a quote stay unescaped. The match runs
    // from the end of the instruction to the start of the answer format, so it also fixes the
    // blank lines around the list.
    EXPECT_TRUE(prompt.contains(QStringLiteral(
        "commentary.\n\nExample transcript quotes already coded with this code:\n- \"She said \"never again\"\"\n"
        "- \"two\"\n- \"three\"\n- \"four\"\n- \"five\"\n- \"six\"\n\nRespond with ONLY")))
        << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(QStringLiteral("seven")));
}

TEST(OllamaCodeDefinitionDrafterTest, resolvesTheDefinitionOfTheAnswer)
{
    // A code fence around the object is removed, with or without a language tag or line breaks,
    // but prose before the object makes the answer unusable. The definition is trimmed only at its
    // ends, so the inner line break stays. A blank, missing or non-string definition gives
    // nothing.
    const struct
    {
        const char *answer;
        std::optional<QString> definition;
    } rows[] = {
        { R"({"definition": "  Talk about money.  "})", QStringLiteral("Talk about money.") },
        { "```json\n{\"definition\": \"Fenced.\"}\n```", QStringLiteral("Fenced.") },
        { "```{\"definition\": \"Fenced inline.\"}```", QStringLiteral("Fenced inline.") },
        { R"({"definition": "Line one.\nLine two."})", QStringLiteral("Line one.\nLine two.") },
        { R"({"definition": "   "})", std::nullopt },
        { R"({"text": "Named otherwise."})", std::nullopt },
        { R"(Here you go: {"definition": "Prose first."})", std::nullopt },
        { R"(["definition"])", std::nullopt },
        { R"({"definition": 5})", std::nullopt },
    };
    for (const auto &row : rows)
        EXPECT_EQ(OllamaCodeDefinitionDrafter::resolveDefinition(QString::fromUtf8(row.answer)), row.definition)
            << row.answer;
}

TEST(OllamaCodeDefinitionDrafterTest, sendsOneNonStreamedGenerateRequest)
{
    FakeOllamaServer server;
    server.answerEveryGenerate(QStringLiteral(R"({"definition": "Talk about money."})"));

    // The drafter is a temporary that is gone after this statement, while the answer arrives only
    // once resultOf spins the event loop. The request must therefore finish without the drafter.
    const auto future = drafterFor(server.baseUrl()).draftDefinition(QStringLiteral("Cost"), {});

    EXPECT_EQ(AiTest::resultOf(future), QStringLiteral("Talk about money."));
    ASSERT_EQ(server.requests().size(), 1);
    const QuilletTest::TestHttpRequest request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/api/generate"));
    EXPECT_EQ(request.header("content-type"), "application/json");
    // The body is compared as a whole, so an added member fails the test just as a missing one
    // does. With stream set to false, Ollama sends the answer as one JSON object instead of a
    // series of them.
    const QJsonObject body = server.requestBodies(QStringLiteral("/api/generate")).first();
    EXPECT_EQ(body,
              (QJsonObject {
                  { QStringLiteral("model"), QStringLiteral("qwen2.5:3b") },
                  { QStringLiteral("prompt"), OllamaCodeDefinitionDrafter::buildPrompt(QStringLiteral("Cost"), {}) },
                  { QStringLiteral("stream"), false },
                  { QStringLiteral("format"), QStringLiteral("json") },
              }));
}

TEST(OllamaCodeDefinitionDrafterTest, anEnvelopeWithoutUsableResponseGivesNothing)
{
    // The exchange itself succeeds here, but the envelope is not JSON or its response is absent or
    // no string. Since resultOf demands exactly one result and no cancellation, the empty value
    // must arrive as a result, not as an error.
    for (const QByteArray &envelope :
         { QByteArray("not json"), QByteArray(R"({"response":null})"), QByteArray(R"({"done":true})"),
           QByteArray(R"({"response":7})"), QByteArray("") }) {
        FakeOllamaServer server;
        server.answerEveryGenerate(TestHttpResponse::json(envelope));
        EXPECT_EQ(AiTest::resultOf(drafterFor(server.baseUrl()).draftDefinition(QStringLiteral("Cost"), {})),
                  std::nullopt)
            << envelope.toStdString();
    }
}

// The drafter is the plainest client, so it carries the whole table of exchange failures all clients share.
TEST(OllamaCodeDefinitionDrafterTest, mapsEveryFailureOfTheExchange)
{
    using Kind = OllamaCodeSuggestionError::Kind;
    // A status other than 200 is an invalid response with the status as its detail, even a 201
    // with a well-formed body. Silence is a time-out, and a connection that drops before or during
    // the answer counts as Ollama not running. The last two kinds carry no detail.
    const struct
    {
        const char *name;
        TestHttpResponse response;
        Kind kind;
        QString detail;
    } rows[] = {
        { "500", TestHttpResponse::json("{}", 500), Kind::InvalidResponse, QStringLiteral("HTTP status 500") },
        { "404 naming the model", TestHttpResponse::json(R"({"error":"model 'x' not found"})", 404),
          Kind::InvalidResponse, QStringLiteral("HTTP status 404") },
        { "201", TestHttpResponse::json(R"({"response":"{}"})", 201), Kind::InvalidResponse,
          QStringLiteral("HTTP status 201") },
        { "redirect",
          [] {
              // The redirect must be reported, not followed: the detail has to name status 307,
              // and a client that followed it would send the prompt to another host.
              TestHttpResponse response = TestHttpResponse::json("", 307);
              response.headers.append(qMakePair(QByteArray("Location"), QByteArray("http://192.0.2.1/api/generate")));
              return response;
          }(),
          Kind::InvalidResponse, QStringLiteral("HTTP status 307") },
        { "hang", TestHttpResponse::hang(), Kind::TimedOut, {} },
        { "close without answer", TestHttpResponse::closeWithoutAnswer(), Kind::OllamaNotRunning, {} },
        { "cut short",
          TestHttpResponse::cutShort(R"({"response":"{\"definition\":\"x\"}"})", 10),
          Kind::OllamaNotRunning,
          {} },
    };
    for (const auto &row : rows) {
        FakeOllamaServer server;
        server.answerEveryGenerate(row.response);
        const auto error = AiTest::errorOf(drafterFor(server.baseUrl()).draftDefinition(QStringLiteral("Cost"), {}));
        ASSERT_TRUE(error.has_value()) << row.name;
        EXPECT_EQ(error->kind(), row.kind) << row.name;
        EXPECT_EQ(error->detail(), row.detail) << row.name;
    }

    // A refused connection and a URL scheme that Qt's network classes do not handle must look the
    // same to the caller.
    for (const QUrl &unreachable : { AiTest::closedPortUrl(), QUrl(QStringLiteral("unknown://127.0.0.1:1")) }) {
        const auto refused = AiTest::errorOf(drafterFor(unreachable).draftDefinition(QStringLiteral("Cost"), {}));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->kind(), Kind::OllamaNotRunning);
    }
}

TEST(OllamaCodeDefinitionDrafterTest, aSlowAnswerWithinTheTimeOutIsNoTimeOut)
{
    FakeOllamaServer server;
    TestHttpResponse slow = FakeOllamaServer::generateAnswer(QStringLiteral(R"({"definition": "Slow."})"));
    // The delay of 100 ms is well under the 1000 ms time-out, so a slow answer still counts as an
    // answer.
    slow.delayMilliseconds = 100;
    server.answerEveryGenerate(slow);
    EXPECT_EQ(AiTest::resultOf(drafterFor(server.baseUrl()).draftDefinition(QStringLiteral("Cost"), {})),
              QStringLiteral("Slow."));
}

TEST(OllamaCodeDefinitionDrafterTest, cancellingReportsCancellationNotAnUnreachableServer)
{
    FakeOllamaServer server;
    server.answerEveryGenerate(TestHttpResponse::hang());
    // The real time-out: the cancellation, not the clock, must end the request.
    QFuture<std::optional<QString>> future = OllamaCodeDefinitionDrafter(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                                                 .draftDefinition(QStringLiteral("Cost"), {});
    // Cancelling waits until the server has seen the request, so it meets an exchange in flight
    // and not one that has yet to be sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 1; }, 5000));

    future.cancel();

    ASSERT_TRUE(AiTest::settle(future, 5000));
    EXPECT_TRUE(future.isCanceled());
    // errorOf waits on the future, which throws only when an exception was stored. An empty result
    // shows that the cancellation left none behind.
    EXPECT_EQ(AiTest::errorOf(future), std::nullopt);
}

// Screens react through continuations: a failure must reach onFailed with its type, a cancellation only
// onCanceled, so that cancelling never shows an alert. With Qt 6.4 onCanceled must come before onFailed: an
// onFailed handler ends a cancelled chain as if it had succeeded.
TEST(OllamaCodeDefinitionDrafterTest, continuationsTellFailureFromCancellation)
{
    FakeOllamaServer server;
    QObject context;
    // Attaches all three handlers, cancels if asked and returns the text of the one that ran. The
    // handlers write to a local variable by reference, so the helper waits for an outcome before
    // it returns.
    const auto outcomeOf = [&](QFuture<std::optional<QString>> future, bool cancel) {
        QString outcome;
        // The context object makes the handlers run in its thread, which is this one, so they need
        // the event loop that qWaitFor spins below.
        auto chained
            = future.then(&context, [&](const std::optional<QString> &) { outcome = QStringLiteral("result"); })
                  .onCanceled(&context, [&] { outcome = QStringLiteral("cancelled"); })
                  .onFailed(&context, [&](const OllamaCodeSuggestionError &error) { outcome = error.detail(); });
        if (cancel) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.generateCount() > 0; }, 5000));
            future.cancel();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 5000));
        return outcome;
    };

    // The failure case needs an error with a detail, because an empty outcome reads as \"not
    // settled yet\". A time-out, whose detail is empty, would not do here.
    server.answerEveryGenerate(TestHttpResponse::json("{}", 500));
    EXPECT_EQ(outcomeOf(drafterFor(server.baseUrl()).draftDefinition(QStringLiteral("Cost"), {}), false),
              QStringLiteral("HTTP status 500"));

    server.answerEveryGenerate(TestHttpResponse::hang());
    // No short time-out here, since it could end the hanging request as a failure before the
    // cancellation does.
    EXPECT_EQ(outcomeOf(OllamaCodeDefinitionDrafter(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                            .draftDefinition(QStringLiteral("Cost"), {}),
                        true),
              QStringLiteral("cancelled"));
}

} // namespace
