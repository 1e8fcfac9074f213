#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkReply;

// One HTTP exchange with the local model server: sends the request, enforces the inactivity time-out and
// tells a time-out, a failure of the transport and the caller's cancellation apart, which the clients' error
// mapping needs. Lives on the caller's thread and deletes itself once it has reported.
class OllamaExchange : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        enum class Kind {
            Answered = 1,
            TimedOut,
            TransportFailed,
            Cancelled,
        };
        Kind kind = Kind::Answered;
        // The HTTP status, -1 when the answer carried none.
        int status = -1;
        QByteArray body;
    };
    using Handler = std::function<void(const Outcome &)>;

    // POST with the one header "Content-Type: application/json".
    static OllamaExchange *post(const QUrl &url, const QByteArray &jsonBody, std::chrono::milliseconds timeout,
                                Handler handler);
    // GET with no header and no body.
    static OllamaExchange *get(const QUrl &url, std::chrono::milliseconds timeout, Handler handler);

    // Ends the exchange as cancelled; the handler still runs once, with Outcome::Kind::Cancelled.
    void cancel();

private:
    OllamaExchange(QNetworkReply *reply, std::chrono::milliseconds timeout, Handler handler);

    void restartInactivityTimer();
    void abortForTimeOut();
    void finishReply();

    QPointer<QNetworkReply> m_reply;
    QTimer m_inactivityTimer;
    Handler m_handler;
    bool m_timedOut = false;
    bool m_cancelled = false;
    bool m_reported = false;
};
