#pragma once

#include "app/JobRunner.h"

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>

#include <stdexcept>

// The local model client answers with futures settled on the thread that asked. A job asks from its worker and
// waits here in a loop of its own; cancelling the job aborts the request at once (the loop is woken, nothing
// polls). A cancelled wait throws, which the job runner counts as the job's cancellation.
template<typename T> T waitForModelAnswer(QFuture<T> future, const JobContext &context)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    {
        const CancellationToken::Subscription subscription
            = context.cancellation().onCancelled([&loop, future]() mutable {
                  QMetaObject::invokeMethod(
                      &loop, [future]() mutable { future.cancel(); }, Qt::QueuedConnection);
              });
        if (!future.isFinished())
            loop.exec();
    }
    if (context.isCancelled())
        throw std::runtime_error("The request was cancelled.");
    return future.result();
}
