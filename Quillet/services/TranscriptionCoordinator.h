#pragma once

#include "TranscriptionRun.h"

#include <BrevaneData/QProjectBundle.h>
#include <BrevaneModel/CancellationToken.h>
#include <BrevaneModel/Recording.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class Job;
class JobRunner;
class ProjectSession;
class QSettings;
class TranscriptionEngine;

// The application's one bridge between project windows, project stores and the transcription engine. It copies
// a media file into a package as a new recording, runs first transcriptions and re-transcriptions and records
// their outcome in the recording's stored status, finds the runs that never reached their end, and deletes a
// recording with its media. Windows pass the project they work on into every call.
//
// It keeps one thing between calls: the recordings whose run is under way. A second run of one of them is
// refused, and the orphan scan never reports them, so a run that is still going is never shown as interrupted.
class TranscriptionCoordinator : public QObject
{
    Q_OBJECT

public:
    using FractionCallback = std::function<void(double fraction)>;

    // `modelHost` names where the speech model comes from, as the first-transcription sheet tells it.
    TranscriptionCoordinator(JobRunner &jobs, std::shared_ptr<TranscriptionEngine> engine, QString modelHost,
                             QObject *parent = nullptr);
    // Quitting: runs still under way are stopped and write no status. The next start finds a first transcription
    // interrupted, and a re-transcription transcribed with its previous transcript (see fetchRecordings).
    ~TranscriptionCoordinator() override;

    // The engine the application uses, with the Whisper model's source taken from the settings
    // "transcription/modelEndpoint" and "transcription/modelRepository" when they are set (a developer's own
    // model host); `modelHost` receives the host's name.
    static std::shared_ptr<TranscriptionEngine> standardEngine(const QSettings &settings, QString *modelHost);

    // The engine new runs use.
    TranscriptionEngine &engine() const;
    const QString &modelHost() const { return m_modelHost; }
    // Replaces the engine for runs that start from now on (a run under way keeps its own).
    void useEngine(std::shared_ptr<TranscriptionEngine> engine, QString modelHost);

    // The operations themselves. They block their thread and may run on any; windows start them through the
    // job runner below.
    //
    // Copies the file into media/<new id>/original.<extension> and inserts its recording; the copy reports its
    // fraction and stops at a cancel. Refuses a file without extension or without decodable audio; a failure
    // leaves no row and removes what it made.
    Recording importRecording(const QString &sourcePath, const QProjectBundle &bundle,
                              const FractionCallback &onCopyFraction = {},
                              const CancellationToken &cancellation = CancellationToken()) const;
    // First transcriptions cut off: recordings stored as transcribing, without a transcript, that no run is working
    // on. Re-transcriptions cut off are put back to transcribed on the way (see fetchRecordings).
    QList<Recording> scanForOrphanedRecordings(const QProjectBundle &bundle) const;
    // The first transcriptions cut off among `recordings`, one read as fetchRecordings gives it, where `running` is
    // runningRecordings() taken before the read began: read as transcribing, and in no run then or now. A run gives
    // its recording back only once its final status is stored, so one that was running as the read began and has
    // ended since is not cut off, whatever the read says: a read made after its end shows how it ended.
    QSet<QUuid> interruptedAmong(const QList<Recording> &recordings, const QSet<QUuid> &running) const;
    // Every recording of the project as a window shows it; on the job runner, like every read of a window.
    //
    // A first transcription stores its transcript and its status in one transaction, so a recording still stored
    // as transcribing that has a transcript was being re-transcribed, and the replacement (one transaction too)
    // never happened: its previous transcript and the codes on it are all there, and it reads as transcribed. When
    // no run in `running` works on it, a quit or a crash cut its run off; its stored status goes back to
    // transcribed, as a re-transcription that does not complete leaves it. A project that cannot be written
    // keeps the stored status and still shows the transcript.
    static QList<Recording> fetchRecordings(const BrevaneDatabase &store, const QSet<QUuid> &running);
    // Deletes the rows through the session (which tells every screen), then the media folder; a folder that
    // cannot be removed is left behind quietly. Refused while the recording's run is under way.
    void deleteRecording(const Recording &recording, ProjectSession &session) const;
    bool isTranscribing(const QUuid &recordingId) const;
    // The recordings whose run is under way.
    QSet<QUuid> runningRecordings() const;

    // On the job runner. The import belongs to `owner` (a window): it reports the copy's fraction as progress and
    // hands the new recording to `onImported` on the owner's thread.
    Job *startImport(QObject *owner, const QString &sourcePath, const QProjectBundle &bundle,
                     std::function<void(const Recording &)> onImported);
    // A run belongs to the coordinator and outlives the window that started it. Throws
    // TranscriptionCoordinatorError::alreadyTranscribing when the recording's run is under way. A run of a
    // recording that already has a transcript replaces it, whatever the caller asked for: a second transcript is
    // never added beside the first.
    TranscriptionRun *startRun(const Recording &recording, const QProjectBundle &bundle, bool isRetranscription,
                               std::optional<int> speakerCountHint);
    // The runs under way, for a window that opens while they go on.
    QList<TranscriptionRun *> runs() const;

private:
    struct Core;

    std::shared_ptr<Core> m_core;
    JobRunner &m_jobs;
    QString m_modelHost;
    QList<QPointer<TranscriptionRun>> m_runs;
};
