#include "ReplyWait.h"

#include "CancellationToken.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

bool waitForReply(QNetworkReply &reply, const CancellationToken &cancellation)
{
    QEventLoop loop;
    bool cancelled = false;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    cancelPoll.setInterval(50);
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancellation.isCancelled()) {
            cancelled = true;
            reply.abort();
        }
    });
    cancelPoll.start();
    if (!reply.isFinished())
        loop.exec();
    return cancelled;
}
