#include "JobRunner.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// How long quitting waits for cancelled work to return before it leaves it behind.
constexpr int shutdownWaitMilliseconds = 5000;

} // namespace

void JobDetail::Shared::post(std::function<void(Job &)> delivery)
{
    const QMutexLocker lock(&mutex);
    if (!job)
        return;
    Job *target = job;
    QMetaObject::invokeMethod(
        target, [target, delivery = std::move(delivery)]() mutable { delivery(*target); }, Qt::QueuedConnection);
}

void JobDetail::Shared::postOutcome(std::function<void(Job &)> delivery)
{
    post(std::move(delivery));
    const QMutexLocker lock(&mutex);
    outcomePosted = true;
    outcome.wakeAll();
}

bool JobDetail::Shared::waitForOutcome(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    const QMutexLocker lock(&mutex);
    while (!outcomePosted) {
        if (!outcome.wait(&mutex, deadline))
            return outcomePosted;
    }
    return true;
}

void JobDetail::Shared::postFailure(std::exception_ptr error)
{
    postOutcome([error = std::move(error)](Job &done) { done.finishFailed(error); });
}

void JobDetail::Shared::postCancelled()
{
    postOutcome([](Job &done) { done.finishCancelled(); });
}

void JobContext::reportProgress(double fraction, const QString &text) const
{
    bool mustPost = false;
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->fraction = fraction;
        m_shared->text = text;
        mustPost = !std::exchange(m_shared->progressPosted, true);
    }
    if (mustPost)
        m_shared->post([](Job &job) { job.deliverProgress(); });
}

Job::Job(QObject *owner)
    : QObject(owner)
    , m_shared(std::make_shared<JobDetail::Shared>())
{
    m_shared->job = this;
}

Job::~Job()
{
    // The owner is going (or the job ended): stop the work, and let nothing more be posted here.
    m_shared->cancellation.cancel();
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->job = nullptr;
}

void Job::cancel()
{
    m_shared->cancellation.cancel();
}

void Job::deliverProgress()
{
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->progressPosted = false;
        m_fraction = m_shared->fraction;
        m_progressText = m_shared->text;
    }
    if (m_isRunning)
        emit progressed(m_fraction, m_progressText);
}

void Job::finishCancelled()
{
    m_isRunning = false;
    emit cancelled();
    end();
}

void Job::finishSucceeded(const std::function<void()> &onSucceeded)
{
    if (m_shared->cancellation.isCancelled())
        return finishCancelled();
    m_isRunning = false;
    // The callback may destroy the owner, and this job with it.
    const QPointer<Job> alive(this);
    onSucceeded();
    if (!alive)
        return;
    emit succeeded();
    if (alive)
        end();
}

void Job::finishFailed(std::exception_ptr error)
{
    if (m_shared->cancellation.isCancelled())
        return finishCancelled();
    m_isRunning = false;
    m_error = error;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        m_errorMessage = QString::fromUtf8(exception.what());
    } catch (...) {
        m_errorMessage = tr("The operation couldn't be completed.");
    }
    const QPointer<Job> alive(this);
    emit failed(m_errorMessage);
    if (alive)
        end();
}

void Job::end()
{
    const QPointer<Job> alive(this);
    emit ended();
    if (alive)
        deleteLater();
}

JobRunner::JobRunner(QObject *parent)
    : QObject(parent)
    , m_pool(std::make_unique<QThreadPool>())
    , m_requestThread(std::make_unique<QThread>())
    , m_requestContext(std::make_unique<QObject>())
{
    // Transcription runs hold a worker for minutes; keep room for the short jobs beside them.
    m_pool->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    m_requestThread->setObjectName(QStringLiteral("Model requests"));
    m_requestContext->moveToThread(m_requestThread.get());
    m_requestThread->start();
}

JobRunner::~JobRunner()
{
    cancelAll();
    // Cancelled requests end as soon as the request thread has aborted them; their last stages may still start
    // work on the pool, so the requests are waited for first.
    const bool idle = waitForIdle(shutdownWaitMilliseconds);
    m_requestThread->quit();
    // The thread deletes what its ended exchanges left behind before it finishes.
    const bool requestThreadEnded = m_requestThread->wait(QDeadlineTimer(shutdownWaitMilliseconds));
    if (!idle || !requestThreadEnded) {
        // Work that does not notice its cancel in time is left to end with the process: waiting longer would
        // hang the quit, and the work writes nothing once it is cancelled.
        (void)m_pool.release();
        (void)m_requestContext.release();
        (void)m_requestThread.release();
    }
}

int JobRunner::activeCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_pool->activeThreadCount() + m_outstandingRequests;
}

void JobRunner::cancelAll()
{
    const QMutexLocker lock(&m_mutex);
    for (const std::weak_ptr<JobDetail::Shared> &weak : std::as_const(m_jobs)) {
        if (const std::shared_ptr<JobDetail::Shared> shared = weak.lock())
            shared->cancellation.cancel();
    }
}

bool JobRunner::waitForIdle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // A request's stages hand over to each other, worker to request thread and back, and each is counted before
    // the one before it ends: idle is when both are empty at once.
    for (;;) {
        if (!m_pool->waitForDone(int(deadline.remainingTime())))
            return false;
        {
            QMutexLocker lock(&m_mutex);
            while (m_outstandingRequests > 0) {
                if (!m_requestsEnded.wait(&m_mutex, deadline))
                    return false;
            }
        }
        if (m_pool->waitForDone(0))
            return true;
    }
}

Job *JobRunner::createJob(QObject *owner)
{
    auto *job = new Job(owner);
    const QMutexLocker lock(&m_mutex);
    m_jobs.removeIf([](const std::weak_ptr<JobDetail::Shared> &weak) { return weak.expired(); });
    m_jobs.append(job->m_shared);
    return job;
}

void JobRunner::launch(std::function<void()> task)
{
    m_pool->start(std::move(task));
}

void JobRunner::launchRequest(std::function<void()> task)
{
    {
        const QMutexLocker lock(&m_mutex);
        ++m_outstandingRequests;
    }
    QMetaObject::invokeMethod(m_requestContext.get(), std::move(task), Qt::QueuedConnection);
}

void JobRunner::requestEnded()
{
    const QMutexLocker lock(&m_mutex);
    if (--m_outstandingRequests == 0)
        m_requestsEnded.wakeAll();
}
