#pragma once

#include "TestHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace QuilletTest {

// A stand-in for the researcher's local model server on a free loopback port: it lists models, answers
// non-streamed generation and embedding requests as each test scripts them, and records every request.
// Scripts run on the server's own thread.
class FakeOllamaServer
{
public:
    // Given the model and the prompt of a request, the answer to send.
    using Script = std::function<TestHttpResponse(const QString &model, const QString &prompt)>;

    FakeOllamaServer();
    ~FakeOllamaServer();

    FakeOllamaServer(const FakeOllamaServer &) = delete;
    FakeOllamaServer &operator=(const FakeOllamaServer &) = delete;

    QUrl baseUrl() const;

    // GET api/tags lists these names (none until set).
    void setInstalledModels(const QStringList &names);
    void setTagsResponse(const TestHttpResponse &response);

    // Every generate request gets an envelope whose "response" is this text.
    void answerEveryGenerate(const QString &responseText);
    void answerEveryGenerate(const TestHttpResponse &response);
    void setGenerateScript(Script script);

    // By default a text's vector is the one set here, else one derived from its letters.
    void setEmbedding(const QString &text, const QList<double> &vector);
    void answerEveryEmbedding(const TestHttpResponse &response);
    void setEmbeddingScript(Script script);

    // The answers the real server gives, with the extra members it sends along.
    static TestHttpResponse generateAnswer(const QString &responseText);
    static TestHttpResponse embeddingAnswer(const QList<double> &vector);
    // A small vector that depends only on the text's letters, so similar texts score high.
    static QList<double> derivedEmbedding(const QString &text);

    QList<TestHttpRequest> requests() const;
    int generateCount() const;
    int embeddingCount() const;
    int tagsCount() const;
    // The "prompt" member of each generate or embeddings request, in arrival order.
    QStringList generatePrompts() const;
    QStringList embeddedTexts() const;
    // The decoded JSON bodies of the requests to one path ("/api/generate"), in arrival order.
    QList<QJsonObject> requestBodies(const QString &path) const;
    void clearRequests();

    TestHttpServer &http() { return m_server; }

private:
    struct State;
    std::shared_ptr<State> m_state;
    TestHttpServer m_server;
};

} // namespace QuilletTest
