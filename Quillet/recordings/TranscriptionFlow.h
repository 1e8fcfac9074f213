#pragma once

#include "design/RecordingStatusOverride.h"

#include <BrevaneModel/Recording.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class ProjectSession;
class TranscriptionCoordinator;
class TranscriptionRun;

// The project window's transcription runs: the two questions asked before a run (how many people speak, for a
// first transcription and for a new one), starting a run on the job runner, following its phases until it ends,
// stopping it, and telling how it ended. The window opens a question's sheet on firstTranscriptionRequested() or
// retranscriptionRequested() and hands the answers back; a run's phases come as progressChanged(), its failure as
// failed(), an ending worth hearing of as attentionRequested().
class TranscriptionFlow : public QObject
{
    Q_OBJECT

public:
    TranscriptionFlow(ProjectSession &session, TranscriptionCoordinator &coordinator, QObject *parent = nullptr);

    // Neither question is asked for a recording whose run is under way. The first-transcription question is asked
    // only of a recording without a transcript; one that has a transcript (read as transcribed) is asked the
    // re-transcription question instead.
    void requestFirstTranscription(const Recording &recording);
    void requestRetranscription(const Recording &recording);
    // The recording each question is being asked for.
    const std::optional<Recording> &pendingFirstTranscribe() const { return m_pendingFirstTranscribe; }
    const std::optional<Recording> &pendingRetranscribe() const { return m_pendingRetranscribe; }
    // The speaker counts chosen in the two sheets; none means "detect automatically".
    const std::optional<int> &firstTranscribeSpeakerHint() const { return m_firstTranscribeSpeakerHint; }
    const std::optional<int> &speakerCountHint() const { return m_speakerCountHint; }
    void setFirstTranscribeSpeakerHint(std::optional<int> speakerCount);
    void setSpeakerCountHint(std::optional<int> speakerCount);
    // The sheets' buttons; each resets its sheet's speaker count.
    void startFirstTranscription();
    void cancelFirstTranscription();
    void startRetranscription();
    void cancelRetranscription();
    // A sheet closed by other means than its buttons: the chosen speaker count stays for its next opening.
    void dismissTranscriptionSheets();

    // Starts a run of the recording on the job runner and follows its phases until it ends.
    void runTranscription(const Recording &recording, bool isRetranscription, std::optional<int> speakerCountHint);
    // Follows the runs of this project that went on while no window showed it, for the recordings given.
    void followRunsOf(const QList<Recording> &recordings);
    // Stops the recording's run, when one is under way.
    void cancelTranscription(const QUuid &recordingId);
    bool isTranscribing(const QUuid &recordingId) const { return m_runs.contains(recordingId); }

signals:
    void firstTranscriptionRequested(const Recording &recording);
    void retranscriptionRequested(const Recording &recording);
    // A run is asked for: whatever the recording's stored status says, it is no longer a run cut off.
    void runRequested(const QUuid &recordingId);
    // A run's live status; none once it has ended.
    void progressChanged(const QUuid &recordingId, const std::optional<RecordingStatusOverride> &progress);
    void failed(const QString &title, const QString &message);
    // A run ended in a way the researcher should hear of even while working in another application.
    void attentionRequested();

private:
    void follow(TranscriptionRun *run);
    void finishRun(TranscriptionRun *run);

    ProjectSession *m_session;
    TranscriptionCoordinator &m_coordinator;
    std::optional<Recording> m_pendingFirstTranscribe;
    std::optional<Recording> m_pendingRetranscribe;
    std::optional<int> m_firstTranscribeSpeakerHint;
    std::optional<int> m_speakerCountHint;
    QHash<QUuid, QPointer<TranscriptionRun>> m_runs;
};
