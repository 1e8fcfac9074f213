/*
 * Covers the way from a passage and a codebook to a suggested code: probing the server for models,
 * picking one, building the prompt, resolving the answer and reporting errors. The prompt numbers
 * the codes from 1 in list order and the answer is resolved against that same list, so both steps
 * must be given the same codes in the same order. A probe turns failures into an empty result,
 * whereas a suggestion request reports them as typed errors.
 */
#include "AiTestSupport.h"

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>
#include <BrevaneAI/OllamaServer.h>

#include <support/http/FakeOllamaServer.h>

#include <gmock/gmock.h>

using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;

namespace {

Code makeCode(const QString &name, const QString &definition = {})
{
    Code code;
    // The id is random, so expected suggestions take it from the code itself and never from a
    // literal.
    code.id = QUuid::createUuid();
    code.name = name;
    code.definition = definition;
    return code;
}

// The order matters: choice 1 means Trust and choice 2 means Cost. The padded definition and the
// missing one each have a form of their own in the prompt.
const QList<Code> trustAndCost
    = { makeCode(QStringLiteral("Trust"), QStringLiteral("  Faith in others.  ")), makeCode(QStringLiteral("Cost")) };

OllamaCodeSuggestionProvider providerFor(const QUrl &baseUrl)
{
    return OllamaCodeSuggestionProvider(QStringLiteral("qwen2.5:3b"), baseUrl).withRequestTimeout(AiTest::shortTimeout);
}

TEST(OllamaEnvironmentTest, prefersTheListOrderThenQwenThenTheFirstModel)
{
    // In the first two rows the preferred model wins although it is listed second. With no listed
    // model installed, a name that starts with qwen goes before an earlier llama3. The match is
    // case-sensitive, so \"Qwen2.5:3b\" is passed over and the first model is taken.
    const struct
    {
        QStringList installed;
        std::optional<QString> preferred;
    } rows[] = {
        { { QStringLiteral("qwen2.5:7b"), QStringLiteral("qwen2.5:3b") }, QStringLiteral("qwen2.5:3b") },
        { { QStringLiteral("qwen2.5:14b"), QStringLiteral("qwen2.5:0.5b") }, QStringLiteral("qwen2.5:0.5b") },
        { { QStringLiteral("llama3:8b"), QStringLiteral("qwen2:7b") }, QStringLiteral("qwen2:7b") },
        { { QStringLiteral("llama3:8b"), QStringLiteral("Qwen2.5:3b") }, QStringLiteral("llama3:8b") },
        { {}, std::nullopt },
    };
    for (const auto &row : rows)
        EXPECT_EQ(OllamaEnvironment(row.installed).preferredSuggestionModel(), row.preferred)
            << row.installed.join(u',').toStdString();
}

TEST(OllamaCodeSuggestionProviderTest, probeListsTheInstalledModelsInOrder)
{
    FakeOllamaServer server;
    server.setInstalledModels({ QStringLiteral("nomic-embed-text:latest"), QStringLiteral("qwen2.5:3b") });

    const auto environment = AiTest::resultOf(OllamaCodeSuggestionProvider::probeEnvironment(server.baseUrl()));

    // The order of the server's list is kept because the choice of model falls back on the first
    // entry.
    EXPECT_EQ(environment,
              OllamaEnvironment({ QStringLiteral("nomic-embed-text:latest"), QStringLiteral("qwen2.5:3b") }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/api/tags"));
}

TEST(OllamaCodeSuggestionProviderTest, probeOfAServerWithoutModelsIsAnEmptyEnvironment)
{
    FakeOllamaServer server;
    server.setTagsResponse(TestHttpResponse::json(R"({"models":[]})"));
    const auto environment = AiTest::resultOf(OllamaCodeSuggestionProvider::probeEnvironment(server.baseUrl()));
    // A server without models is still a server: the result holds an environment, which callers
    // can tell from the empty result of a failed probe.
    ASSERT_TRUE(environment.has_value());
    EXPECT_TRUE(environment->installedModels().isEmpty());
    EXPECT_EQ(environment->preferredSuggestionModel(), std::nullopt);
}

TEST(OllamaCodeSuggestionProviderTest, probeYieldsNothingWithoutAUsableServer)
{
    // A good body with status 500, a missing models array, a model without a name, broken JSON,
    // silence and a dropped connection all give the same empty result. As resultOf accepts no
    // failed future, the probe must absorb these failures itself.
    const TestHttpResponse rows[] = {
        TestHttpResponse::json(R"({"models":[{"name":"a"}]})", 500),
        TestHttpResponse::json(R"({"tags":[]})"),
        TestHttpResponse::json(R"({"models":[{"size":1}]})"),
        TestHttpResponse::json("not json"),
        TestHttpResponse::hang(),
        TestHttpResponse::closeWithoutAnswer(),
    };
    for (const TestHttpResponse &row : rows) {
        FakeOllamaServer server;
        server.setTagsResponse(row);
        EXPECT_EQ(
            AiTest::resultOf(OllamaCodeSuggestionProvider::probeEnvironment(server.baseUrl(), AiTest::shortTimeout)),
            std::nullopt)
            << row.body.toStdString();
    }
    EXPECT_EQ(AiTest::resultOf(OllamaCodeSuggestionProvider::probeEnvironment(AiTest::closedPortUrl())), std::nullopt);
}

TEST(OllamaCodeSuggestionProviderTest, promptNumbersTheCodebook)
{
    // The passage goes in exactly as given, with its outer spaces and unescaped quotation marks,
    // while the definition is trimmed. A code without a definition gets no colon after its name.
    EXPECT_EQ(OllamaCodeSuggestionProvider::buildPrompt(QStringLiteral(" it was \"too\" much "), trustAndCost),
              QStringLiteral(
                  "You are helping a researcher code an interview transcript (qualitative analysis).\n\nCodes:\n"
                  "1. Trust: Faith in others.\n2. Cost\n\nPassage to code: \" it was \"too\" much \"\n\n"
                  "Which code best describes what the passage is about? Short passages are often part of a longer "
                  "answer; judge by topic, not by whether the passage is a complete sentence. Answer 0 only if the "
                  "passage is a question from the interviewer, small talk, or clearly unrelated to every code.\n\n"
                  "Respond with ONLY a JSON object: {\"choice\": <number of the code, or 0>, \"rationale\": \"<one "
                  "short sentence>\"}"));
}

TEST(OllamaCodeSuggestionProviderTest, resolvesTheModelsChoice)
{
    const QUuid trust = trustAndCost[0].id;
    const QUuid cost = trustAndCost[1].id;
    // A choice counts from 1 and may be a number or a string holding a whole number; 2.7 is cut to
    // 2. Once it reads as a number it decides alone, so 0 or 1e300 gives nothing even beside a
    // valid code name. Only a choice that is no number, such as \"2.\", \"two\" or true, lets the
    // name decide.
    const struct
    {
        const char *answer;
        std::optional<CodeSuggestion> suggestion;
    } rows[] = {
        { R"({"choice": 2, "rationale": "About money."})",
          CodeSuggestion { cost, 0.5, QStringLiteral("About money.") } },
        { R"({"choice": "2"})", CodeSuggestion { cost, 0.5, {} } },
        { R"({"choice": " 2 "})", CodeSuggestion { cost, 0.5, {} } },
        { R"({"choice": 2.7})", CodeSuggestion { cost, 0.5, {} } },
        { R"({"choice": 0, "code": "Trust"})", std::nullopt },
        { R"({"choice": 3})", std::nullopt },
        { R"({"choice": -1})", std::nullopt },
        { R"({"choice": 1e300, "code": "Trust"})", std::nullopt },
        { R"({"choice": "2.", "code": "Trust"})", CodeSuggestion { trust, 0.5, {} } },
        { R"({"choice": "two", "code": "Trust"})", CodeSuggestion { trust, 0.5, {} } },
        { R"({"choice": true, "code": " \"TRUST\" "})", CodeSuggestion { trust, 0.5, {} } },
        { R"({"code": "Nothing like it"})", std::nullopt },
        { R"({"rationale": "No choice."})", std::nullopt },
        { R"({"choice": 1, "confidence": 1.7})", CodeSuggestion { trust, 1.0, {} } },
        { R"({"choice": 1, "confidence": -0.2})", CodeSuggestion { trust, 0.0, {} } },
        { R"({"choice": 1, "confidence": "0.9"})", CodeSuggestion { trust, 0.5, {} } },
        { R"({"choice": 1, "rationale": 5})", CodeSuggestion { trust, 0.5, {} } },
        { R"([1])", std::nullopt },
        { "```json\n{\"choice\": 1}\n```", std::nullopt },
    };
    // The confidence is 0.5 unless the answer gives a number, which is then held between 0 and 1:
    // 1.7 becomes 1.0 and -0.2 becomes 0.0, while the string \"0.9\" is ignored. A rationale that
    // is no string becomes empty. Unlike the definition drafter, this parser does not accept a
    // fenced answer.
    for (const auto &row : rows)
        EXPECT_EQ(OllamaCodeSuggestionProvider::resolveSuggestion(QString::fromUtf8(row.answer), trustAndCost),
                  row.suggestion)
            << row.answer;

    // Both names are equal once normalised, so the answer could mean either code. An ambiguous
    // name gives no suggestion instead of the first match.
    const QList<Code> twins = { makeCode(QStringLiteral("Trust")), makeCode(QStringLiteral("trust")) };
    EXPECT_EQ(OllamaCodeSuggestionProvider::resolveSuggestion(QStringLiteral(R"({"code": "Trust"})"), twins),
              std::nullopt);
}

TEST(OllamaCodeSuggestionProviderTest, normalisesNamesForComparison)
{
    // Names are compared in lower case, with runs of white space, line breaks and no-break spaces
    // included, reduced to one space. Double quotes around single ones both go, but of two double
    // pairs only the outer is removed. A lone quote stays, having no partner. A combining accent
    // after the opening quote forms one visible character with it, so that pair stays too.
    const struct
    {
        QString name;
        QString normalised;
    } rows[] = {
        { QStringLiteral("  \u201CWork   and Life\u201D  "), QStringLiteral("work and life") },
        { QStringLiteral("\"'Trust'\""), QStringLiteral("trust") },
        { QStringLiteral("\"\"Trust\"\""), QStringLiteral("\"trust\"") },
        { QStringLiteral("\""), QStringLiteral("\"") },
        { QStringLiteral("\"\u0301Trust\""), QStringLiteral("\"\u0301trust\"") },
        { QStringLiteral("\u2018Caf\u00C9\u2019"), QStringLiteral("caf\u00E9") },
        { QStringLiteral("Line\nbreak\u00A0here"), QStringLiteral("line break here") },
    };
    for (const auto &row : rows)
        EXPECT_EQ(OllamaCodeSuggestionProvider::normalizeCodeName(row.name), row.normalised) << row.name.toStdString();
}

TEST(OllamaCodeSuggestionProviderTest, suggestsACodeFromTheServersAnswer)
{
    FakeOllamaServer server;
    server.answerEveryGenerate(QStringLiteral(R"({"choice": 1, "rationale": "Faith."})"));

    const auto suggestion
        = AiTest::resultOf(providerFor(server.baseUrl()).suggestCode(QStringLiteral("I believed her"), trustAndCost));

    // The answer gave no confidence, hence the 0.5.
    EXPECT_EQ(suggestion, (CodeSuggestion { trustAndCost[0].id, 0.5, QStringLiteral("Faith.") }));
    ASSERT_EQ(server.generateCount(), 1);
    // The prompt must reach the server exactly as buildPrompt returns it, which lets the prompt
    // test above stand for what is really sent.
    EXPECT_EQ(server.generatePrompts().first(),
              OllamaCodeSuggestionProvider::buildPrompt(QStringLiteral("I believed her"), trustAndCost));
}

TEST(OllamaCodeSuggestionProviderTest, aMalformedEnvelopeIsNoSuggestion)
{
    // These bodies fail one level above the answer: the envelope itself holds no usable response
    // string. That is an empty result, not an error, because the server did reply.
    for (const QByteArray &envelope : { QByteArray("<html>"), QByteArray(R"({"response":null})"), QByteArray("[]") }) {
        FakeOllamaServer server;
        server.answerEveryGenerate(TestHttpResponse::json(envelope));
        EXPECT_EQ(AiTest::resultOf(providerFor(server.baseUrl()).suggestCode(QStringLiteral("x"), trustAndCost)),
                  std::nullopt)
            << envelope.toStdString();
    }
}

TEST(OllamaCodeSuggestionProviderTest, anEmptyCodebookAsksNothing)
{
    FakeOllamaServer server;
    EXPECT_EQ(AiTest::resultOf(providerFor(server.baseUrl()).suggestCode(QStringLiteral("text"), {})), std::nullopt);
    // Without codes no choice could be resolved, so the provider finishes at once and spares the
    // server the request.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(OllamaCodeSuggestionProviderTest, aMissingModelTellsHowToInstallIt)
{
    const QString unavailable = QStringLiteral(
        "The selected local model 'qwen2.5:3b' is unavailable. Install it with `ollama pull qwen2.5:3b`, then retry.");
    // The install hint needs both a 404 and an error text saying that the model was not found. An
    // empty 404, one about a route, and a 500 that mentions a model all keep the plain status,
    // since pulling the model would not help there.
    const struct
    {
        TestHttpResponse response;
        QString detail;
    } rows[] = {
        { TestHttpResponse::json(R"({"error":"Model 'qwen2.5:3b' not found"})", 404), unavailable },
        { TestHttpResponse::json("", 404), QStringLiteral("HTTP status 404") },
        { TestHttpResponse::json(R"({"error":"no such route"})", 404), QStringLiteral("HTTP status 404") },
        { TestHttpResponse::json(R"({"error":"model crashed"})", 500), QStringLiteral("HTTP status 500") },
    };
    for (const auto &row : rows) {
        FakeOllamaServer server;
        server.answerEveryGenerate(row.response);
        const auto error
            = AiTest::errorOf(providerFor(server.baseUrl()).suggestCode(QStringLiteral("x"), trustAndCost));
        ASSERT_TRUE(error.has_value());
        // The comparison is with a whole error, so even the missing model stays an invalid
        // response and differs only in its detail.
        EXPECT_EQ(*error, OllamaCodeSuggestionError::invalidResponse(row.detail));
    }
}

TEST(OllamaCodeSuggestionProviderTest, errorsReadAsTheResearcherSeesThem)
{
    // These texts are shown to the user, so they are compared word for word. Only the invalid
    // response adds its detail to the message.
    EXPECT_EQ(OllamaCodeSuggestionError::invalidResponse(QStringLiteral("HTTP status 502")).description(),
              QStringLiteral("Ollama returned an unexpected response: HTTP status 502"));
    EXPECT_EQ(OllamaCodeSuggestionError::ollamaNotRunning().description(),
              QStringLiteral("Could not reach the local Ollama server at 127.0.0.1:11434. Make sure Ollama is running "
                             "(`ollama serve`) and try again."));
    EXPECT_EQ(OllamaCodeSuggestionError::timedOut().description(),
              QStringLiteral("The local Ollama server did not respond in time. The model may be loading for the first "
                             "time \u2014 try again in a moment."));
    // Code that catches the error as a standard exception must get the same text, encoded as UTF-8
    // because the message contains a dash outside ASCII.
    EXPECT_STREQ(OllamaCodeSuggestionError::timedOut().what(),
                 OllamaCodeSuggestionError::timedOut().description().toUtf8().constData());
    // The message for an unreachable server spells out the address, so the default URL has to
    // agree with it.
    EXPECT_EQ(OllamaServer::defaultBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:11434")));
}

TEST(OllamaCodeSuggestionProviderTest, serverFailuresAndCancellation)
{
    FakeOllamaServer server;
    server.answerEveryGenerate(TestHttpResponse::hang());
    // This waits out the whole short time-out, since the server never answers.
    const auto timedOut = AiTest::errorOf(providerFor(server.baseUrl()).suggestCode(QStringLiteral("x"), trustAndCost));
    ASSERT_TRUE(timedOut.has_value());
    EXPECT_EQ(timedOut->kind(), OllamaCodeSuggestionError::Kind::TimedOut);

    // Built without the short time-out, so that the cancellation and not the clock ends this
    // request.
    auto cancelled = OllamaCodeSuggestionProvider(QStringLiteral("qwen2.5:3b"), server.baseUrl())
                         .suggestCode(QStringLiteral("x"), trustAndCost);
    // The count is 2 because the request that timed out above reached the same server. Waiting for
    // 1 would pass at once and cancel before this request had arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.generateCount() == 2; }, 5000));
    cancelled.cancel();
    ASSERT_TRUE(AiTest::settle(cancelled, 5000));
    // A cancelled suggestion carries no error, so a caller has nothing to show as a failure.
    EXPECT_EQ(AiTest::errorOf(cancelled), std::nullopt);

    const auto refused
        = AiTest::errorOf(providerFor(AiTest::closedPortUrl()).suggestCode(QStringLiteral("x"), trustAndCost));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind(), OllamaCodeSuggestionError::Kind::OllamaNotRunning);
}

} // namespace
