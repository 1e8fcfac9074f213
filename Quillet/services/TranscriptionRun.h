#pragma once

#include <BrevaneModel/Recording.h>
#include <BrevaneTranscription/TranscriptionPhase.h>

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <optional>

class Job;
class SleepInhibitor;

// How a run ended, as the window tells the researcher.
struct TranscriptionRunOutcome
{
    enum class Kind { succeeded = 1, cancelled, failed };

    Kind kind = Kind::succeeded;
    // The error's sentence, for a failure.
    QString message;
    // A failure because the speech model could not be fetched for want of a network.
    bool isNetworkUnreachable = false;
};

// One transcription of one recording as the GUI thread sees it. It belongs to the coordinator, not to a window:
// closing the window or the project leaves it running to its end, and a window opened later can follow it
// again. It reports every phase the engine reports (the latest one when reports come faster than the window
// draws), keeps the computer awake while it lasts, and deletes itself after `finished`.
class TranscriptionRun : public QObject
{
    Q_OBJECT

public:
    // What the worker and this object share: the latest phase, and the outcome once the work has returned.
    struct Shared
    {
        std::mutex mutex;
        std::optional<TranscriptionPhase> phase;
        std::optional<TranscriptionRunOutcome> outcome;
    };

    ~TranscriptionRun() override;

    const Recording &recording() const { return m_recording; }
    // The package the recording belongs to, as its bundle names it.
    const QString &packagePath() const { return m_packagePath; }
    bool isRetranscription() const { return m_isRetranscription; }
    const std::optional<TranscriptionPhase> &latestPhase() const { return m_latestPhase; }
    bool isRunning() const { return !m_outcome; }
    const std::optional<TranscriptionRunOutcome> &outcome() const { return m_outcome; }

    // Asks the engine to stop. A run whose engine has already returned still stores its result.
    void cancel();

signals:
    void phaseReported(const TranscriptionPhase &phase);
    // Once, after the stored status is final; outcome() says how it ended.
    void finished();

private:
    friend class TranscriptionCoordinator;

    TranscriptionRun(const Recording &recording, const QString &packagePath, bool isRetranscription, QObject *parent);
    void attach(Job *job, std::shared_ptr<Shared> shared);
    void deliverPhase();
    void end();

    Recording m_recording;
    QString m_packagePath;
    bool m_isRetranscription;
    QPointer<Job> m_job;
    std::shared_ptr<Shared> m_shared;
    std::optional<TranscriptionPhase> m_latestPhase;
    std::optional<TranscriptionRunOutcome> m_outcome;
    std::unique_ptr<SleepInhibitor> m_sleepLock;
};
