/*
 * Runs a small HTTP/1.1 server on a loopback port, on a thread of its own. TestHttpServerWorker
 * gathers each connection's bytes until parseRequest finds a whole request, then hands it to
 * Private::handle, which logs it and runs the matching route; respond writes the answer, cuts it,
 * drops the connection or leaves it open. Routes and the log are shared with calling threads under
 * Private::mutex, while the sockets are used on the server thread alone, so listening and stopping
 * are sent there as blocking calls.
 */
#include "TestHttpServer.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace QuilletTest {

// Lowercases only the wanted name because parseRequest stores names in lower case already. The
// first of several equal headers wins, and an absent one gives an empty array.
QByteArray TestHttpRequest::header(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == wanted)
            return value;
    }
    return {};
}

TestHttpResponse TestHttpResponse::json(const QByteArray &body, int status)
{
    TestHttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

TestHttpResponse TestHttpResponse::bytes(const QByteArray &body, const QByteArray &contentType)
{
    TestHttpResponse response;
    response.body = body;
    response.contentType = contentType;
    return response;
}

TestHttpResponse TestHttpResponse::hang()
{
    TestHttpResponse response;
    response.behaviour = Behaviour::Hang;
    return response;
}

TestHttpResponse TestHttpResponse::closeWithoutAnswer()
{
    TestHttpResponse response;
    response.behaviour = Behaviour::CloseWithoutAnswer;
    return response;
}

// The full body is kept here; respond does the cutting, so Content-Length can still announce the
// whole size.
TestHttpResponse TestHttpResponse::cutShort(const QByteArray &body, qint64 bytesSent)
{
    TestHttpResponse response = bytes(body);
    response.behaviour = Behaviour::CutShort;
    response.cutShortAfterBytes = bytesSent;
    return response;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // Other codes still get a phrase, so a test may use any status.
    default:
        return "Status";
    }
}

// Parses one request out of the bytes received so far; false while it is incomplete.
bool parseRequest(const QByteArray &buffer, TestHttpRequest &request)
{
    // The blank line ends the headers. Until it has arrived nothing is parsed, and the next read
    // starts over from the beginning of the buffer.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // "/a?x=1" splits into the path "/a" and the query "x=1"; percent escapes are left undecoded.
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
    request.headers.clear();
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Trimming also removes the '\r' that splitting on '\n' leaves behind.
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({ name, value });
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    const qsizetype bodyStart = headerEnd + 4;
    // With headerEnd at 40 the body starts at 44, so a Content-Length of 5 needs 49 bytes in the
    // buffer. Without that header the length is 0 and the request is complete at once.
    if (buffer.size() - bodyStart < contentLength)
        return false;
    request.body = buffer.mid(bodyStart, contentLength);
    return true;
}

} // namespace

// Lives on the server thread; owns the listening socket and every connection.
class TestHttpServerWorker : public QObject
{
public:
    using RequestHandler = std::function<TestHttpResponse(const TestHttpRequest &)>;

    explicit TestHttpServerWorker(RequestHandler handle)
        : m_handle(std::move(handle))
    { }

    quint16 listen();
    void stop();
    int finishedCount() const { return m_finished; }

private:
    void acceptConnections();
    void readFrom(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const TestHttpResponse &response);

    RequestHandler m_handle;
    QTcpServer *m_server = nullptr;
    // Bytes received so far for each open connection; a socket missing here is already being
    // disposed of.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Atomic because the server thread increments it while finishedCount() is called from other
    // threads.
    std::atomic<int> m_finished = 0;
};

struct TestHttpServer::Private
{
    QThread thread;
    std::unique_ptr<TestHttpServerWorker> worker;
    quint16 port = 0;

    mutable QMutex mutex;
    QHash<QPair<QByteArray, QString>, TestHttpHandler> routes;
    QList<TestHttpRequest> requests;

    // Runs on the server thread. The request is logged before the route lookup, so unrouted ones
    // show up in requests() too. The query is no part of the key.
    TestHttpResponse handle(const TestHttpRequest &request)
    {
        TestHttpHandler handler;
        {
            QMutexLocker locker(&mutex);
            requests.append(request);
            // Copied out so that the handler runs with the mutex free and can itself call route()
            // or requests() without a deadlock.
            handler = routes.value({ request.method, request.path });
        }
        if (!handler)
            return TestHttpResponse::json(R"({"error":"not found"})", 404);
        return handler(request);
    }
};

quint16 TestHttpServerWorker::listen()
{
    // Created here rather than in the constructor so that the listening socket belongs to the
    // server thread. Port 0 lets the system pick a free one.
    m_server = new QTcpServer(this);
    QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { acceptConnections(); });
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_server->serverPort();
}

void TestHttpServerWorker::stop()
{
    // Iterates over a copy of the keys, since abort() can emit disconnected, whose handler removes
    // the entry from m_buffers. Sockets are children of m_server and so go before it.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        delete socket;
    }
    m_buffers.clear();
    delete m_server;
    m_server = nullptr;
}

void TestHttpServerWorker::acceptConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Only the call that removes the entry schedules the deletion. It is deferred because
            // the socket may still be in use further up the stack, as when respond() aborts it.
            if (m_buffers.remove(socket))
                socket->deleteLater();
        });
    }
}

void TestHttpServerWorker::readFrom(QTcpSocket *socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->readAll());
    TestHttpRequest request;
    if (!parseRequest(*buffer, request))
        return;
    // Bytes after the first complete request are dropped with it; each answer that is written
    // closes the connection anyway.
    buffer->clear();
    const TestHttpResponse response = m_handle(request);
    if (response.delayMilliseconds > 0) {
        // The client may leave during the delay and the socket be deleted; the guard then turns
        // null, and the request counts as finished without an answer.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMilliseconds, this, [this, guarded, response] {
            if (guarded)
                respond(guarded, response);
            else
                ++m_finished;
        });
        return;
    }
    respond(socket, response);
}

void TestHttpServerWorker::respond(QTcpSocket *socket, const TestHttpResponse &response)
{
    using Behaviour = TestHttpResponse::Behaviour;
    switch (response.behaviour) {
    // Leaves the connection open and uncounted until the client gives up or stop() aborts it.
    case Behaviour::Hang:
        return;
    case Behaviour::CloseWithoutAnswer:
        socket->abort();
        ++m_finished;
        return;
    case Behaviour::Answer:
    case Behaviour::CutShort:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    // At least one byte of a non-empty body is held back, so the client sees less than
    // Content-Length promised: of 10 bytes, a cut after 4 sends 4 and a cut after 50 sends 9.
    if (response.behaviour == Behaviour::CutShort)
        socket->write(response.body.left(qBound<qint64>(0, response.cutShortAfterBytes, response.body.size() - 1)));
    else
        socket->write(response.body);
    // disconnectFromHost sends what is buffered first, so the client sees either all of it or the cut.
    socket->flush();
    socket->disconnectFromHost();
    ++m_finished;
}

TestHttpServer::TestHttpServer()
    : d(std::make_unique<Private>())
{
    d->worker
        = std::make_unique<TestHttpServerWorker>([this](const TestHttpRequest &request) { return d->handle(request); });
    d->worker->moveToThread(&d->thread);
    d->thread.start();
    quint16 port = 0;
    // Blocks until listen() has run, which makes capturing the local port by reference valid.
    QMetaObject::invokeMethod(
        d->worker.get(), [&] { port = d->worker->listen(); }, Qt::BlockingQueuedConnection);
    if (port == 0) {
        // The destructor does not run when a constructor throws, and destroying a QThread that is
        // still running aborts the process, so the thread is ended here first.
        d->thread.quit();
        d->thread.wait();
        throw std::runtime_error("the test HTTP server could not listen on the loopback interface");
    }
    d->port = port;
}

TestHttpServer::~TestHttpServer()
{
    // Sockets must be closed on the thread that owns them, while its event loop still runs. The
    // call waits for a handler in progress, and destroying the server from within a handler would
    // deadlock.
    QMetaObject::invokeMethod(
        d->worker.get(), [this] { d->worker->stop(); }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

QUrl TestHttpServer::baseUrl() const
{
    // Needs no lock, as the port is set once during construction.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}

quint16 TestHttpServer::port() const
{
    return d->port;
}

// A second route for the same method and path replaces the first; requests already being handled
// keep the handler they copied.
void TestHttpServer::route(const QByteArray &method, const QString &path, TestHttpHandler handler)
{
    QMutexLocker locker(&d->mutex);
    d->routes.insert({ method, path }, std::move(handler));
}

QList<TestHttpRequest> TestHttpServer::requests() const
{
    QMutexLocker locker(&d->mutex);
    return d->requests;
}

int TestHttpServer::requestCount(const QString &path) const
{
    QMutexLocker locker(&d->mutex);
    return int(std::count_if(d->requests.cbegin(), d->requests.cend(),
                             [&](const TestHttpRequest &request) { return request.path == path; }));
}

int TestHttpServer::finishedCount() const
{
    return d->worker->finishedCount();
}

// Also brings requestCount() back to zero, while the routes and finishedCount() are unaffected.
void TestHttpServer::clearRequests()
{
    QMutexLocker locker(&d->mutex);
    d->requests.clear();
}

} // namespace QuilletTest
