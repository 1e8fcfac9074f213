#include "OllamaExchange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {

// One manager per thread, shared by every request made on it, like a platform's shared HTTP client.
thread_local QPointer<QNetworkAccessManager> threadManager;

// What a request cancelled just before the end still has on the manager's HTTP thread is deleted through that
// thread's events as the manager stops it. Qt delivers no event once the application object's destructor has
// begun, so the application thread's manager must not wait to go with the application's children (the thread's
// part of the request would leak): it goes in a post routine, which runs before that.
void deleteApplicationThreadManager()
{
    delete threadManager;
}

QNetworkAccessManager &sharedManager()
{
    if (!threadManager) {
        QThread *thread = QThread::currentThread();
        QObject *owner = QCoreApplication::instance();
        threadManager = new QNetworkAccessManager(owner && owner->thread() == thread ? owner : nullptr);
        if (threadManager->parent())
            qAddPostRoutine(deleteApplicationThreadManager);
        else
            QObject::connect(thread, &QThread::finished, threadManager, &QObject::deleteLater);
        // Everything goes to the loopback server directly: a configured proxy would carry project text away.
        threadManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        // A redirect could hand the request body to another host; a 3xx is reported as an unusable status.
        threadManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *threadManager;
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Whether the exchange itself failed: no connection, a connection dropped before the whole answer arrived, a
// time-out of the network layer. Every other error Qt reports only restates the HTTP status the server sent
// (400 comes as a protocol error, 407 as a proxy error, 5xx as server errors), and a server that sent a status
// was reached, whatever the status says.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError;
}

} // namespace

OllamaExchange *OllamaExchange::post(const QUrl &url, const QByteArray &jsonBody, std::chrono::milliseconds timeout,
                                     Handler handler)
{
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = sharedManager().post(request, jsonBody);
    return new OllamaExchange(reply, timeout, std::move(handler));
}

OllamaExchange *OllamaExchange::get(const QUrl &url, std::chrono::milliseconds timeout, Handler handler)
{
    QNetworkReply *reply = sharedManager().get(makeRequest(url));
    return new OllamaExchange(reply, timeout, std::move(handler));
}

OllamaExchange::OllamaExchange(QNetworkReply *reply, std::chrono::milliseconds timeout, Handler handler)
    : m_reply(reply)
    , m_handler(std::move(handler))
{
    reply->setParent(this);
    m_inactivityTimer.setSingleShot(true);
    m_inactivityTimer.setInterval(timeout);
    connect(&m_inactivityTimer, &QTimer::timeout, this, &OllamaExchange::abortForTimeOut);
    // The time-out bounds silence, not the whole exchange: any data that arrives restarts it.
    connect(reply, &QNetworkReply::metaDataChanged, this, &OllamaExchange::restartInactivityTimer);
    connect(reply, &QNetworkReply::readyRead, this, &OllamaExchange::restartInactivityTimer);
    connect(reply, &QNetworkReply::uploadProgress, this, &OllamaExchange::restartInactivityTimer);
    connect(reply, &QNetworkReply::finished, this, &OllamaExchange::finishReply);
    m_inactivityTimer.start();
    // A request that cannot even start (an unknown scheme) may have finished already; report it from the
    // event loop like any other answer.
    if (reply->isFinished())
        QTimer::singleShot(0, this, &OllamaExchange::finishReply);
}

void OllamaExchange::cancel()
{
    if (m_reported || m_cancelled)
        return;
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
    finishReply(); // does nothing when the abort already reported
}

void OllamaExchange::restartInactivityTimer()
{
    if (!m_reported)
        m_inactivityTimer.start();
}

void OllamaExchange::abortForTimeOut()
{
    if (m_reported || m_cancelled)
        return;
    m_timedOut = true;
    if (m_reply)
        m_reply->abort();
    finishReply();
}

void OllamaExchange::finishReply()
{
    if (m_reported)
        return;
    m_reported = true;
    m_inactivityTimer.stop();

    Outcome outcome;
    const QNetworkReply::NetworkError error = m_reply ? m_reply->error() : QNetworkReply::UnknownNetworkError;
    const QVariant status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (m_cancelled) {
        outcome.kind = Outcome::Kind::Cancelled;
    } else if (m_timedOut) {
        outcome.kind = Outcome::Kind::TimedOut;
    } else if (error == QNetworkReply::NoError || (status.isValid() && !isTransportError(error))) {
        outcome.kind = Outcome::Kind::Answered;
        outcome.status = status.isValid() ? status.toInt() : -1;
        outcome.body = m_reply->readAll();
    } else {
        // Refused, closed without an answer, cut short or garbled: the server could not be talked to.
        outcome.kind = Outcome::Kind::TransportFailed;
    }

    Handler handler = std::move(m_handler);
    deleteLater();
    if (handler)
        handler(outcome);
}
