#include "AiTestSupport.h"

#include <BrevaneAI/OllamaCodeDefinitionDrafter.h>
#include <BrevaneAI/OllamaExchange.h>

#include <support/http/FakeOllamaServer.h>

#include <QProcess>

#include <gmock/gmock.h>

#include <optional>
#include <vector>

using QuilletTest::FakeOllamaServer;
using QuilletTest::TestHttpResponse;

namespace {

struct Row
{
    const char *name;
    std::optional<TestHttpResponse> answer; // nothing: no server listens
};

// Every status the server can send, and the two ways an exchange can fail before one arrives.
std::vector<Row> rows()
{
    const auto status = [](int code) {
        return TestHttpResponse::json(QByteArrayLiteral(R"({"error":"status )") + QByteArray::number(code) + "\"}",
                                      code);
    };
    return {
        { "400", status(400) },
        { "404", status(404) },
        { "407", status(407) },
        { "418", status(418) },
        { "500", status(500) },
        { "503", status(503) },
        { "refused", std::nullopt },
        { "cut short", TestHttpResponse::cutShort(FakeOllamaServer::generateAnswer(QStringLiteral("{}")).body, 10) },
    };
}

// Where a row's exchange goes: the server, answering as the row says, or a port where nothing listens.
QUrl baseUrlFor(const Row &row, FakeOllamaServer &server)
{
    if (!row.answer)
        return AiTest::closedPortUrl();
    server.answerEveryGenerate(*row.answer);
    return server.baseUrl();
}

std::optional<int> expectedStatus(const Row &row)
{
    if (!row.answer || row.answer->behaviour != TestHttpResponse::Behaviour::Answer)
        return std::nullopt;
    return row.answer->status;
}

TEST(OllamaExchangeTest, AnyStatusTheServerSentIsAnAnswerAndOnlyAFailedExchangeIsNot)
{
    for (const Row &row : rows()) {
        FakeOllamaServer server;
        const QUrl base = baseUrlFor(row, server);

        std::optional<OllamaExchange::Outcome> outcome;
        OllamaExchange::post(base.resolved(QUrl(QStringLiteral("/api/generate"))), "{}", AiTest::shortTimeout * 5,
                             [&](const OllamaExchange::Outcome &reported) { outcome = reported; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10'000)) << row.name;

        if (const std::optional<int> status = expectedStatus(row)) {
            EXPECT_EQ(outcome->kind, OllamaExchange::Outcome::Kind::Answered) << row.name;
            EXPECT_EQ(outcome->status, *status) << row.name;
            EXPECT_EQ(outcome->body, row.answer->body) << row.name;
        } else {
            EXPECT_EQ(outcome->kind, OllamaExchange::Outcome::Kind::TransportFailed) << row.name;
        }
    }
}

// What a researcher reads under the alert: a running server that refuses a request is not "not running".
TEST(OllamaExchangeTest, AStatusReadsAsAnUnexpectedResponseAndOnlyAFailedExchangeAsNotRunning)
{
    for (const Row &row : rows()) {
        FakeOllamaServer server;
        const QUrl base = baseUrlFor(row, server);
        const OllamaCodeDefinitionDrafter drafter = OllamaCodeDefinitionDrafter(QStringLiteral("qwen2.5:3b"), base)
                                                        .withRequestTimeout(AiTest::shortTimeout * 5);

        const std::optional<OllamaCodeSuggestionError> error
            = AiTest::errorOf(drafter.draftDefinition(QStringLiteral("Cost"), {}));
        ASSERT_TRUE(error.has_value()) << row.name;
        if (const std::optional<int> status = expectedStatus(row))
            EXPECT_EQ(error->description(),
                      QStringLiteral("Ollama returned an unexpected response: HTTP status %1").arg(*status))
                << row.name;
        else
            EXPECT_EQ(error->kind(), OllamaCodeSuggestionError::Kind::OllamaNotRunning) << row.name;
    }
}

// Quitting during a model request: what the request left on the network module's HTTP thread is deleted through
// that thread's events, which Qt stops delivering once the application object is being destroyed, so the
// requests' manager, and the thread with it, must go before that.
TEST(OllamaExchangeTest, ARequestCancelledAsTheApplicationGoesIsEndedWhileEventsAreDelivered)
{
    QProcess probe;
    probe.start(QStringLiteral(QUILLET_OLLAMA_EXCHANGE_SHUTDOWN_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(60'000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
}

} // namespace
