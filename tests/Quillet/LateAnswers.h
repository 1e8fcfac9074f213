#pragma once

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>
#include <support/http/FakeOllamaServer.h>

#include <QTest>

#include <chrono>

namespace QuilletTest {

// Lets every answer the model server still owes arrive before a test checks that it changed nothing: waits until
// the server is done with `finished` requests (a late answer written, or dropped as its client had gone), then
// makes one more exchange through the application's own network layer and waits for it. An answer the client
// still listened for is delivered before that exchange ends, as is a request the client should not have made.
inline bool waitOutLateAnswers(FakeOllamaServer &server, int finished, int timeoutMilliseconds = 30'000)
{
    if (!QTest::qWaitFor([&] { return server.http().finishedCount() >= finished; }, timeoutMilliseconds))
        return false;
    const auto probe = OllamaCodeSuggestionProvider::probeEnvironment(server.baseUrl(),
                                                                      std::chrono::milliseconds(timeoutMilliseconds));
    return QTest::qWaitFor([&] { return probe.isFinished(); }, timeoutMilliseconds);
}

} // namespace QuilletTest
