/*
 * Takes a transcription from the request through the question to the followed run. A request
 * stores the recording as pending and emits a signal; the matching start method takes it, with its
 * speaker hint, to runTranscription(), and a cancel method drops both. follow() enters the run in
 * m_runs by recording id and passes its phases on as progressChanged(), until finishRun() removes
 * it and reports the result. First runs and re-transcriptions keep separate pending recordings and
 * hints.
 */
#include "TranscriptionFlow.h"

#include "app/ProjectSession.h"
#include "services/TranscriptionCoordinator.h"
#include "services/TranscriptionPhaseDisplay.h"

#include <QFileInfo>

#include <exception>

namespace {

// Compares absolute paths, so a relative and an absolute spelling match. Symbolic links are not
// resolved, and neither path has to exist.
bool isSamePackage(const QString &left, const QString &right)
{
    return QFileInfo(left).absoluteFilePath() == QFileInfo(right).absoluteFilePath();
}

} // namespace

TranscriptionFlow::TranscriptionFlow(ProjectSession &session, TranscriptionCoordinator &coordinator, QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_coordinator(coordinator)
{
    // Runs go on without the project's window; it no longer follows them.
    connect(&session, &QObject::destroyed, this, [this] {
        // With no session, runTranscription() and followRunsOf() return early, so no further run
        // is followed.
        m_session = nullptr;
        for (const QPointer<TranscriptionRun> &run : std::as_const(m_runs)) {
            if (run)
                run->disconnect(this);
        }
    });
}

void TranscriptionFlow::requestFirstTranscription(const Recording &recording)
{
    if (isTranscribing(recording.id))
        return;
    // A new run of a recording that has a transcript replaces it and the codes on it: only the re-transcription
    // question says so.
    if (recording.status == RecordingStatus::transcribed) {
        requestRetranscription(recording);
        return;
    }
    m_pendingFirstTranscribe = recording;
    emit firstTranscriptionRequested(recording);
}

void TranscriptionFlow::requestRetranscription(const Recording &recording)
{
    if (isTranscribing(recording.id))
        return;
    m_pendingRetranscribe = recording;
    emit retranscriptionRequested(recording);
}

void TranscriptionFlow::setFirstTranscribeSpeakerHint(std::optional<int> speakerCount)
{
    m_firstTranscribeSpeakerHint = speakerCount;
}

void TranscriptionFlow::setSpeakerCountHint(std::optional<int> speakerCount)
{
    m_speakerCountHint = speakerCount;
}

void TranscriptionFlow::startFirstTranscription()
{
    if (!m_pendingFirstTranscribe)
        return;
    // Taking the recording also clears it, so a second call finds nothing to start. The hint is
    // cleared the same way and serves one run only.
    const Recording recording = *std::exchange(m_pendingFirstTranscribe, std::nullopt);
    runTranscription(recording, false, std::exchange(m_firstTranscribeSpeakerHint, std::nullopt));
}

void TranscriptionFlow::cancelFirstTranscription()
{
    // The hint goes with the question; otherwise a count picked for this recording would be used
    // for the next.
    m_firstTranscribeSpeakerHint.reset();
    m_pendingFirstTranscribe.reset();
}

void TranscriptionFlow::startRetranscription()
{
    if (!m_pendingRetranscribe)
        return;
    const Recording recording = *std::exchange(m_pendingRetranscribe, std::nullopt);
    runTranscription(recording, true, std::exchange(m_speakerCountHint, std::nullopt));
}

void TranscriptionFlow::cancelRetranscription()
{
    m_speakerCountHint.reset();
    m_pendingRetranscribe.reset();
}

void TranscriptionFlow::dismissTranscriptionSheets()
{
    m_pendingFirstTranscribe.reset();
    m_pendingRetranscribe.reset();
}

void TranscriptionFlow::runTranscription(const Recording &recording, bool isRetranscription,
                                         std::optional<int> speakerCountHint)
{
    // Checked again although the request did so: a run may have begun while the question was open.
    if (!m_session || isTranscribing(recording.id))
        return;
    // Goes out before the start is tried, so listeners get it even when startRun() throws and
    // failed() follows.
    emit runRequested(recording.id);
    TranscriptionRun *run = nullptr;
    try {
        run = m_coordinator.startRun(recording, m_session->bundle(), isRetranscription, speakerCountHint);
    } catch (const std::exception &error) {
        emit failed(tr("Transcription Failed"), QString::fromUtf8(error.what()));
        return;
    }
    follow(run);
}

void TranscriptionFlow::followRunsOf(const QList<Recording> &recordings)
{
    if (!m_session)
        return;
    for (TranscriptionRun *run : m_coordinator.runs()) {
        const QUuid id = run->recording().id;
        // The coordinator's runs can belong to other packages, hence the path check. Skipping ids
        // already in m_runs prevents a second set of connections, which would report each phase
        // twice.
        if (isSamePackage(run->packagePath(), m_session->rootURL()) && !m_runs.contains(id)
            && std::any_of(recordings.begin(), recordings.end(),
                           [&id](const Recording &recording) { return recording.id == id; }))
            follow(run);
    }
}

void TranscriptionFlow::cancelTranscription(const QUuid &recordingId)
{
    // An id that is not followed gives a null pointer, and the call does nothing.
    if (const QPointer<TranscriptionRun> run = m_runs.value(recordingId))
        run->cancel();
}

void TranscriptionFlow::follow(TranscriptionRun *run)
{
    const QUuid id = run->recording().id;
    m_runs.insert(id, run);
    connect(run, &TranscriptionRun::phaseReported, this, [this, id](const TranscriptionPhase &phase) {
        emit progressChanged(id, TranscriptionPhaseDisplay::phaseOverride(phase));
    });
    connect(run, &TranscriptionRun::finished, this, [this, run] { finishRun(run); });
    // Phases reported before the connection above are not repeated, so the present one is told
    // now. A run picked up midway shows its latest phase, a new one the starting text.
    emit progressChanged(id,
                         run->latestPhase() ? TranscriptionPhaseDisplay::phaseOverride(*run->latestPhase())
                                            : TranscriptionPhaseDisplay::starting());
}

void TranscriptionFlow::finishRun(TranscriptionRun *run)
{
    const QUuid id = run->recording().id;
    const TranscriptionRunOutcome outcome = run->outcome().value_or(TranscriptionRunOutcome {});
    // Removed before any signal goes out, so a listener that reacts by following or cancelling
    // runs does not meet the finished one. The empty progress then clears the live display before
    // a failure is told.
    m_runs.remove(id);
    emit progressChanged(id, std::nullopt);

    if (outcome.kind == TranscriptionRunOutcome::Kind::failed) {
        if (outcome.isNetworkUnreachable) {
            emit failed(tr("Connect to the Internet Once"),
                        tr("Quillet downloads its speech model the first time you transcribe (about 1.6 GB, once). "
                           "It couldn't reach the internet. Connect, then choose Retry Transcription \u2014 nothing "
                           "was changed in your project, and after this download Quillet works fully offline."));
        } else {
            emit failed(tr("Transcription Failed"), outcome.message);
        }
    }
    // A cancel was the researcher's own doing: nothing to call them back for.
    if (outcome.kind != TranscriptionRunOutcome::Kind::cancelled)
        emit attentionRequested();
}
