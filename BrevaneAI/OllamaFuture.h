#pragma once

#include "OllamaExchange.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>

// The assistants answer with QFutures settled on the caller's thread. A caller reacts with
//     future.then(context, onResult).onCanceled(context, onCancelled).onFailed(context, onError)
// in that order: with Qt 6.4 an onFailed handler placed before onCanceled ends a cancelled chain as if it had
// succeeded. A failed future also reports isCanceled(); only onFailed, result() or waitForFinished() (which
// throw) tell a failure from the caller's own cancellation.
namespace OllamaFuture {

// Runs one exchange and resolves the returned future with what `interpret` makes of the outcome; an
// exception thrown by `interpret` becomes the future's exception. Cancelling the future aborts the
// exchange and leaves the future cancelled: a cancelled request is never reported as a server failure.
template<typename T>
QFuture<T> resolve(const std::function<OllamaExchange *(OllamaExchange::Handler)> &start,
                   std::function<T(const OllamaExchange::Outcome &)> interpret)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    OllamaExchange *exchange
        = start([promise, interpret = std::move(interpret)](const OllamaExchange::Outcome &outcome) {
              if (outcome.kind != OllamaExchange::Outcome::Kind::Cancelled && !promise->isCanceled()) {
                  try {
                      promise->addResult(interpret(outcome));
                  } catch (...) {
                      promise->setException(std::current_exception());
                  }
              }
              promise->finish();
          });
    auto *watcher = new QFutureWatcher<T>(exchange);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, exchange, &OllamaExchange::cancel);
    watcher->setFuture(future);
    return future;
}

// An already-finished future, for questions answered without a request.
template<typename T> QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

} // namespace OllamaFuture
