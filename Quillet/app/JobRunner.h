#pragma once

#include <BrevaneModel/CancellationToken.h>

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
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

    explicit Job(QObject *owner);

    void deliverProgress();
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

    int activeCount() const;
    void cancelAll();
    // Waits for every worker to return, up to the time given; true when none is left. For quitting and tests.
    bool waitForIdle(int milliseconds);

private:
    Job *createJob(QObject *owner);
    void launch(std::function<void()> task);

    std::unique_ptr<QThreadPool> m_pool;
    mutable QMutex m_mutex;
    QList<std::weak_ptr<JobDetail::Shared>> m_jobs;
};

template<typename Work, typename OnSucceeded> Job *JobRunner::start(QObject *owner, Work work, OnSucceeded onSucceeded)
{
    using Result = std::invoke_result_t<Work, const JobContext &>;
    Job *job = createJob(owner);
    std::shared_ptr<JobDetail::Shared> shared = job->m_shared;
    launch([shared, work = std::move(work), onSucceeded = std::move(onSucceeded)]() mutable {
        const JobContext context(shared);
        try {
            if constexpr (std::is_void_v<Result>) {
                work(context);
                shared->post([onSucceeded = std::move(onSucceeded)](Job &done) mutable {
                    done.finishSucceeded([&] { onSucceeded(); });
                });
            } else {
                auto result = std::make_shared<Result>(work(context));
                shared->post([onSucceeded = std::move(onSucceeded), result](Job &done) mutable {
                    done.finishSucceeded([&] { onSucceeded(std::move(*result)); });
                });
            }
        } catch (...) {
            shared->post([error = std::current_exception()](Job &done) { done.finishFailed(error); });
        }
    });
    return job;
}
