#include "TranscriptionRun.h"

#include "SleepInhibitor.h"
#include "app/JobRunner.h"

#include <QCoreApplication>

TranscriptionRun::TranscriptionRun(const Recording &recording, const QString &packagePath, bool isRetranscription,
                                   QObject *parent)
    : QObject(parent)
    , m_recording(recording)
    , m_packagePath(packagePath)
    , m_isRetranscription(isRetranscription)
    , m_sleepLock(std::make_unique<SleepInhibitor>(
          QCoreApplication::translate("TranscriptionRun", "Transcribing %1").arg(recording.displayName)))
{ }

TranscriptionRun::~TranscriptionRun() = default;

void TranscriptionRun::cancel()
{
    if (m_job)
        m_job->cancel();
}

void TranscriptionRun::attach(Job *job, std::shared_ptr<Shared> shared)
{
    m_job = job;
    m_shared = std::move(shared);
    connect(job, &Job::progressed, this, &TranscriptionRun::deliverPhase);
    // Whatever the job's own verdict (a cancel that came after the engine returned still makes a success),
    // the outcome the work recorded is the one that counts.
    connect(job, &Job::ended, this, &TranscriptionRun::end);
}

void TranscriptionRun::deliverPhase()
{
    std::optional<TranscriptionPhase> phase;
    {
        const std::lock_guard lock(m_shared->mutex);
        phase = m_shared->phase;
    }
    if (!phase || !isRunning())
        return;
    m_latestPhase = phase;
    emit phaseReported(*phase);
}

void TranscriptionRun::end()
{
    std::optional<TranscriptionRunOutcome> outcome;
    {
        const std::lock_guard lock(m_shared->mutex);
        outcome = m_shared->outcome;
    }
    // Work that never recorded an outcome was stopped before it began (the runner went): a cancellation.
    m_outcome = outcome.value_or(TranscriptionRunOutcome { TranscriptionRunOutcome::Kind::cancelled, {}, false });
    m_sleepLock.reset();
    emit finished();
    deleteLater();
}
