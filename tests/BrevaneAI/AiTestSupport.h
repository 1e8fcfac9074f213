#pragma once

#include <BrevaneAI/OllamaCodeSuggestionError.h>

#include <QFuture>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace AiTest {

// Long enough for a loaded machine to answer at once, short enough that a scripted hang costs little.
constexpr std::chrono::milliseconds shortTimeout { 1000 };

// Spins the event loop until the future settles; the clients run on this thread, so blocking would deadlock.
template<typename T> bool settle(const QFuture<T> &future, int timeoutMilliseconds = 10'000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMilliseconds);
}

template<typename T> T resultOf(QFuture<T> future)
{
    EXPECT_TRUE(settle(future));
    EXPECT_FALSE(future.isCanceled());
    EXPECT_EQ(future.resultCount(), 1);
    return future.result();
}

// The error the future failed with; nothing when it did not fail with one.
template<typename T> std::optional<OllamaCodeSuggestionError> errorOf(QFuture<T> future)
{
    EXPECT_TRUE(settle(future));
    try {
        // A failed future also counts as cancelled; only waiting tells the two apart, by throwing.
        future.waitForFinished();
    } catch (const OllamaCodeSuggestionError &error) {
        return error;
    }
    return std::nullopt;
}

// A loopback address where nothing listens.
inline QUrl closedPortUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace AiTest
