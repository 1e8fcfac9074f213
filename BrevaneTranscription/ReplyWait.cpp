#include "ReplyWait.h"

#include <BrevaneModel/CancellationToken.h>

#include <QEventLoop>
#include <QNetworkReply>

#include <atomic>

bool waitForReply(QNetworkReply &reply, const CancellationToken &cancellation)
{
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    std::atomic<bool> cancelled = false;
    // The cancel may come from any thread; the abort is posted to the reply's own thread, which is this one.
    const CancellationToken::Subscription subscription = cancellation.onCancelled([&] {
        cancelled = true;
        QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    if (!reply.isFinished())
        loop.exec();
    return cancelled;
}
