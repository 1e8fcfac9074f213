#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace QuilletTest {

struct TestHttpRequest
{
    QByteArray method;
    QString path; // without the query
    QString query; // without the leading '?'
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

struct TestHttpResponse
{
    enum class Behaviour {
        Answer, // status line, headers, whole body, then close
        Hang, // accept the request and never answer
        CloseWithoutAnswer, // drop the connection without a byte
        CutShort, // announce the whole body, send only cutShortAfterBytes of it, then close
    };

    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMilliseconds = 0;
    Behaviour behaviour = Behaviour::Answer;
    qint64 cutShortAfterBytes = 0;

    static TestHttpResponse json(const QByteArray &body, int status = 200);
    static TestHttpResponse bytes(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    static TestHttpResponse hang();
    static TestHttpResponse closeWithoutAnswer();
    static TestHttpResponse cutShort(const QByteArray &body, qint64 bytesSent);
};

using TestHttpHandler = std::function<TestHttpResponse(const TestHttpRequest &request)>;

// A scripted HTTP/1.1 server on a free loopback port, for tests of code that talks HTTP. It runs on a thread
// of its own, so the code under test may block or run its own event loop. Handlers run on that thread.
// Unrouted requests get 404. Every request is recorded, in arrival order.
class TestHttpServer
{
public:
    TestHttpServer();
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    // http://127.0.0.1:<port> without a trailing slash.
    QUrl baseUrl() const;
    quint16 port() const;

    // Replaces any earlier handler for the same method and path.
    void route(const QByteArray &method, const QString &path, TestHttpHandler handler);

    QList<TestHttpRequest> requests() const;
    int requestCount(const QString &path) const;
    // Requests the server is done with: answered, closed, or found their client gone by the time a delayed answer
    // was due. A hanging request never counts. Tests wait on it before checking that a late answer changed nothing.
    int finishedCount() const;
    void clearRequests();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QuilletTest
