/*
 * Checks the scripted server from the client side, over real loopback connections. Each test
 * registers its routes first, then sends requests one at a time through a blocking helper that
 * returns the error, status and body. The first test covers normal answers and the request record,
 * the second covers hung, dropped, truncated and delayed answers.
 */
#include "support/http/TestHttpServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

using namespace QuilletTest;

namespace {

struct Result
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

// A null postBody sends a GET, and a non-null one, even if empty, sends a POST. The local event
// loop runs until the reply finishes, so callers get a plain value. A timeout also finishes the
// reply, which keeps a hung server from blocking the test forever.
Result fetch(const QUrl &url, const QByteArray &postBody = {}, int timeoutMilliseconds = 5000)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMilliseconds);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = postBody.isNull() ? manager.get(request) : manager.post(request, postBody);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Copies everything out while the reply is alive, since the manager owns it and dies on
    // return. With no status line received, the attribute is invalid and toInt() gives 0.
    Result result { reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->readAll() };
    reply->deleteLater();
    return result;
}

} // namespace

TEST(TestHttpServer, AnswersRoutesAndRecordsRequests)
{
    TestHttpServer server;
    server.route("POST", QStringLiteral("/api/generate"), [](const TestHttpRequest &request) {
        return TestHttpResponse::json("{\"echo\":" + request.body + "}");
    });

    const Result answered = fetch(server.baseUrl().resolved(QUrl(QStringLiteral("/api/generate?x=1"))), "[1,2]");
    EXPECT_EQ(answered.error, QNetworkReply::NoError);
    EXPECT_EQ(answered.body, QByteArray("{\"echo\":[1,2]}"));

    const Result missing = fetch(server.baseUrl().resolved(QUrl(QStringLiteral("/nothing"))));
    EXPECT_EQ(missing.status, 404);

    const auto requests = server.requests();
    // Stops the test here on a mismatch, because the indexing below needs both entries.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/api/generate"));
    EXPECT_EQ(requests[0].query, QStringLiteral("x=1"));
    EXPECT_EQ(requests[0].body, QByteArray("[1,2]"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/nothing")), 1);
}

TEST(TestHttpServer, MisbehavesOnRequest)
{
    TestHttpServer server;
    const QByteArray body(1000, 'x');
    server.route("GET", QStringLiteral("/hang"), [](const TestHttpRequest &) { return TestHttpResponse::hang(); });
    server.route("GET", QStringLiteral("/close"),
                 [](const TestHttpRequest &) { return TestHttpResponse::closeWithoutAnswer(); });
    server.route("GET", QStringLiteral("/cut"),
                 [body](const TestHttpRequest &) { return TestHttpResponse::cutShort(body, 100); });
    server.route("GET", QStringLiteral("/late"), [](const TestHttpRequest &) {
        TestHttpResponse response = TestHttpResponse::json("{}", 503);
        response.delayMilliseconds = 50;
        return response;
    });

    EXPECT_EQ(fetch(server.baseUrl().resolved(QUrl(QStringLiteral("/hang"))), {}, 200).error,
              QNetworkReply::OperationCanceledError);
    EXPECT_NE(fetch(server.baseUrl().resolved(QUrl(QStringLiteral("/close")))).error, QNetworkReply::NoError);
    const Result cut = fetch(server.baseUrl().resolved(QUrl(QStringLiteral("/cut"))));
    // The client may report the early close as an error or just deliver fewer bytes, here at most
    // 100 of 1000, so either outcome passes.
    EXPECT_TRUE(cut.error != QNetworkReply::NoError || cut.body.size() < body.size());
    EXPECT_EQ(fetch(server.baseUrl().resolved(QUrl(QStringLiteral("/late")))).status, 503);
}
