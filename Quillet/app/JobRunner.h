#pragma once

#include <BrevaneModel/CancellationToken.h>

#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Job;
class QThreadPool;

namespace JobDetail {

// What a worker and its Job share: the cancel flag, the latest progress, and whether the Job still exists.
// The worker only ever posts to the Job under the lock, and the Job clears `job` under the same lock when it
// goes, so nothing is posted to an object that has been destroyed.
struct Shared
{
    QMutex mutex;
    Job *job = nullptr;
    CancellationToken cancellation;
    double fraction = 0.0;
    QString text;
    bool progressPosted = false;

    // Runs `delivery` on the Job's thread, unless the Job is gone by then.
    void post(std::function<void(Job &)> delivery);
    // The worker's last act: posts how the work ended and marks the worker as returned.
    void postOutcome(std::function<void(Job &)> delivery);
    void postFailure(std::exception_ptr error);
    void postCancelled();
    // Blocks until postOutcome() has run, up to `milliseconds`; true when it has.
    bool waitForOutcome(int milliseconds);

    bool outcomePosted = false;
    QWaitCondition outcome;
};

// Thrown for a model future that ended with neither an answer nor an error while its job still ran: the client
// gave the request up, which the job reports as a failure rather than ending silently.
struct AbandonedRequest
{
};

template<typename> struct FutureValue;
template<typename T> struct FutureValue<QFuture<T>>
{
    using Type = T;
};

} // namespace JobDetail

// What a worker sees of its job: the cancel flag to test between units of work, and the progress report.
class JobContext
{
public:
    explicit JobContext(std::shared_ptr<JobDetail::Shared> shared)
        : m_shared(std::move(shared))
    { }

    const CancellationToken &cancellation() const { return m_shared->cancellation; }
    bool isCancelled() const { return m_shared->cancellation.isCancelled(); }
    // Thread-safe and cheap: reports that arrive faster than the window draws them are folded into the latest.
    void reportProgress(double fraction, const QString &text = {}) const;

private:
    std::shared_ptr<JobDetail::Shared> m_shared;
};

// One piece of long work as its owner sees it, on the owner's thread. It is a child of the owner: when the owner
// goes, the job is cancelled and nothing of it is delivered any more. It deletes itself once it has ended, so
// keep a QPointer to it, not a plain pointer.
class Job : public QObject
{
    Q_OBJECT

public:
    ~Job() override;

    void cancel();
    bool isRunning() const { return m_isRunning; }
    const CancellationToken &cancellation() const { return m_shared->cancellation; }
    double fraction() const { return m_fraction; }
    const QString &progressText() const { return m_progressText; }
    // Blocks the calling thread until the worker has returned (its outcome is posted, not yet delivered), up to
    // `milliseconds`: for quitting, which must not leave a worker on a package as the process ends. True when it
    // has returned.
    bool waitForWorker(int milliseconds) const { return m_shared->waitForOutcome(milliseconds); }
    // The failure of a job that failed; what the worker threw.
    std::exception_ptr error() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }

signals:
    void progressed(double fraction, const QString &text);
    // Exactly one of the next three, after the success callback when there is one, then ended().
    void succeeded();
    // A failure that was not the owner's own cancel; `message` is the error's sentence for the user.
    void failed(const QString &message);
    // The job was cancelled, whether the worker noticed by returning early or by throwing.
    void cancelled();
    void ended();

private:
    friend class JobRunner;
    friend class JobContext;
    friend struct JobDetail::Shared;

    explicit Job(QObject *owner);

    void deliverProgress();
    void finishCancelled();
    void finishSucceeded(const std::function<void()> &onSucceeded);
    void finishFailed(std::exception_ptr error);
    void end();

    std::shared_ptr<JobDetail::Shared> m_shared;
    bool m_isRunning = true;
    double m_fraction = 0.0;
    QString m_progressText;
    std::exception_ptr m_error;
    QString m_errorMessage;
};

// Runs long work off the GUI thread: transcription runs, model installs, searches, model requests, reports and
// package exports. Work gets copies of what it needs, never pointers into a screen's state; results and progress
// come back as queued calls on the owner's thread; an owner that goes cancels its work and hears nothing more.
// The runner outlives every window; destroying it cancels what is left and waits a short while for the workers.
class JobRunner : public QObject
{
    Q_OBJECT

public:
    explicit JobRunner(QObject *parent = nullptr);
    ~JobRunner() override;

    // Starts `work(const JobContext &)` on a worker; its result goes to `onSucceeded` on the owner's thread
    // (onSucceeded takes nothing for work that returns nothing). A job whose token is cancelled when its work
    // ends counts as cancelled whatever the work did.
    template<typename Work, typename OnSucceeded> Job *start(QObject *owner, Work work, OnSucceeded onSucceeded);
    // Work whose outcome is told by the job's signals alone.
    template<typename Work> Job *start(QObject *owner, Work work)
    {
        return start(owner, std::move(work), [](auto &&...) {});
    }

    // Work that waits on the local model, in stages so that no thread sits waiting for the network:
    // `read(context)` on a worker gathers what the request needs; `ask(input, context)` on the runner's request
    // thread, whose event loop carries the model client's exchanges, returns the client's QFuture;
    // `finish(input, answer, context)` on a worker makes the outcome that goes to `onSucceeded` on the owner's
    // thread. Cancelling the job cancels the future at once, which aborts the request; a failed future fails the
    // job with the client's error.
    template<typename Read, typename Ask, typename Finish, typename OnSucceeded>
    Job *startRequest(QObject *owner, Read read, Ask ask, Finish finish, OnSucceeded onSucceeded);
    // A request that needs nothing read first and whose answer is the outcome.
    template<typename Ask, typename OnSucceeded> Job *startRequest(QObject *owner, Ask ask, OnSucceeded onSucceeded)
    {
        return startRequest(
            owner, [](const JobContext &) { return 0; },
            [ask = std::move(ask)](int, const JobContext &context) { return ask(context); },
            [](int, auto answer, const JobContext &) { return answer; }, std::move(onSucceeded));
    }

    int activeCount() const;
    void cancelAll();
    // Waits for every worker to return and every request to be answered, up to the time given; true when none is
    // left. For quitting and tests.
    bool waitForIdle(int milliseconds);

private:
    Job *createJob(QObject *owner);
    void launch(std::function<void()> task);
    // Runs `task` on the request thread, counted as outstanding until `requestEnded()`.
    void launchRequest(std::function<void()> task);
    // Runs `work` on the calling worker and hands its result to `onSucceeded` on the job's thread, or its error
    // to the job: the last stage of every job.
    template<typename Work, typename OnSucceeded>
    static void runAndDeliver(const std::shared_ptr<JobDetail::Shared> &shared, Work &work, OnSucceeded onSucceeded);
    void requestEnded();
    template<typename Input, typename Ask, typename Finish, typename OnSucceeded>
    void askOnRequestThread(const std::shared_ptr<JobDetail::Shared> &shared, std::shared_ptr<Input> input, Ask ask,
                            Finish finish, OnSucceeded onSucceeded);

    std::unique_ptr<QThreadPool> m_pool;
    mutable QMutex m_mutex;
    QList<std::weak_ptr<JobDetail::Shared>> m_jobs;
    std::unique_ptr<QThread> m_requestThread;
    // Lives on the request thread: the target of its tasks and the parent of the futures' watchers.
    std::unique_ptr<QObject> m_requestContext;
    QWaitCondition m_requestsEnded;
    int m_outstandingRequests = 0;
};

template<typename Work, typename OnSucceeded>
void JobRunner::runAndDeliver(const std::shared_ptr<JobDetail::Shared> &shared, Work &work, OnSucceeded onSucceeded)
{
    using Result = std::invoke_result_t<Work, const JobContext &>;
    const JobContext context(shared);
    try {
        if constexpr (std::is_void_v<Result>) {
            work(context);
            shared->postOutcome([onSucceeded = std::move(onSucceeded)](Job &done) mutable {
                done.finishSucceeded([&] { onSucceeded(); });
            });
        } else {
            auto result = std::make_shared<Result>(work(context));
            shared->postOutcome([onSucceeded = std::move(onSucceeded), result](Job &done) mutable {
                done.finishSucceeded([&] { onSucceeded(std::move(*result)); });
            });
        }
    } catch (...) {
        shared->postFailure(std::current_exception());
    }
}

template<typename Work, typename OnSucceeded> Job *JobRunner::start(QObject *owner, Work work, OnSucceeded onSucceeded)
{
    Job *job = createJob(owner);
    std::shared_ptr<JobDetail::Shared> shared = job->m_shared;
    launch([shared, work = std::move(work), onSucceeded = std::move(onSucceeded)]() mutable {
        runAndDeliver(shared, work, std::move(onSucceeded));
    });
    return job;
}

template<typename Read, typename Ask, typename Finish, typename OnSucceeded>
Job *JobRunner::startRequest(QObject *owner, Read read, Ask ask, Finish finish, OnSucceeded onSucceeded)
{
    using Input = std::invoke_result_t<Read, const JobContext &>;
    Job *job = createJob(owner);
    std::shared_ptr<JobDetail::Shared> shared = job->m_shared;
    launch([this, shared, read = std::move(read), ask = std::move(ask), finish = std::move(finish),
            onSucceeded = std::move(onSucceeded)]() mutable {
        const JobContext context(shared);
        std::shared_ptr<Input> input;
        try {
            input = std::make_shared<Input>(read(context));
        } catch (...) {
            shared->postFailure(std::current_exception());
            return;
        }
        if (context.isCancelled()) {
            shared->postCancelled();
            return;
        }
        launchRequest([this, shared, input, ask = std::move(ask), finish = std::move(finish),
                       onSucceeded = std::move(onSucceeded)]() mutable {
            askOnRequestThread(shared, input, std::move(ask), std::move(finish), std::move(onSucceeded));
        });
    });
    return job;
}

template<typename Input, typename Ask, typename Finish, typename OnSucceeded>
void JobRunner::askOnRequestThread(const std::shared_ptr<JobDetail::Shared> &shared, std::shared_ptr<Input> input,
                                   Ask ask, Finish finish, OnSucceeded onSucceeded)
{
    using Answer = typename JobDetail::FutureValue<std::invoke_result_t<Ask, const Input &, const JobContext &>>::Type;
    const JobContext context(shared);
    if (context.isCancelled()) {
        shared->postCancelled();
        return requestEnded();
    }
    QFuture<Answer> future;
    try {
        future = ask(std::as_const(*input), context);
    } catch (...) {
        shared->postFailure(std::current_exception());
        return requestEnded();
    }
    auto *watcher = new QFutureWatcher<Answer>(m_requestContext.get());
    // The cancel is posted to the watcher rather than made under the token's lock; it reaches the request thread
    // at once, as the thread only ever waits for events.
    auto subscription = std::make_shared<CancellationToken::Subscription>(
        shared->cancellation.onCancelled([watcher, future]() mutable {
            QMetaObject::invokeMethod(
                watcher, [future]() mutable { future.cancel(); }, Qt::QueuedConnection);
        }));
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [this, watcher, shared, input, future, subscription, finish = std::move(finish),
                      onSucceeded = std::move(onSucceeded)]() mutable {
                         watcher->deleteLater();
                         *subscription = {};
                         std::optional<Answer> answer;
                         if (shared->cancellation.isCancelled()) {
                             shared->postCancelled();
                         } else {
                             try {
                                 // Rethrows the client's error when the future failed.
                                 future.waitForFinished();
                                 if (future.isCanceled() || future.resultCount() == 0)
                                     throw JobDetail::AbandonedRequest();
                                 answer.emplace(future.takeResult());
                             } catch (...) {
                                 shared->postFailure(std::current_exception());
                             }
                         }
                         if (answer) {
                             launch([shared, input, answer = std::make_shared<Answer>(std::move(*answer)),
                                     finish = std::move(finish), onSucceeded = std::move(onSucceeded)]() mutable {
                                 auto finishing = [&](const JobContext &stage) {
                                     return finish(std::move(*input), std::move(*answer), stage);
                                 };
                                 runAndDeliver(shared, finishing, std::move(onSucceeded));
                             });
                         }
                         // After the launch, so that waiting for idle never sees a gap between the stages.
                         requestEnded();
                     });
    watcher->setFuture(future);
}
