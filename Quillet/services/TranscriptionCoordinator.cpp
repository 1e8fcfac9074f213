/*
 * Imports media into a project package and runs transcriptions on worker jobs, keeping each
 * recording's stored status in step. startRun claims the recording, starts a job and returns a
 * TranscriptionRun that shares phase and outcome with the worker; Core::run does the work, stores
 * the result and gives the claim back. Claims and the engine live in Core, which jobs hold by
 * shared pointer, so they survive the coordinator. A stored "transcribing" status without a claim
 * marks an interrupted run, which is what the orphan scan looks for.
 */
#include "TranscriptionCoordinator.h"

#include "TranscriptionCoordinatorError.h"
#include "app/JobRunner.h"
#include "app/ProjectSession.h"

#include <BrevaneData/FileSystemError.h>
#include <BrevaneData/PackageLayout.h>
#include <BrevaneData/ProjectFileSystem.h>
#include <BrevaneTranscription/AudioConversionError.h>
#include <BrevaneTranscription/MediaAsset.h>
#include <BrevaneTranscription/ModelDownloadFailure.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>
#include <BrevaneTranscription/TranscriptionEngine.h>
#include <BrevaneTranscription/whisper/WhisperRecognizerProvider.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <atomic>
#include <mutex>

namespace {

// The entries are lower case, so callers must lower an extension before looking it up.
const QSet<QString> &videoExtensions()
{
    static const QSet<QString> extensions { QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v") };
    return extensions;
}

// Large enough that a 2 GB video takes a few hundred reports, small enough that a cancel is felt at once.
constexpr qint64 copyChunkBytes = 8 * 1024 * 1024;

// QFile::copy gives no progress and cannot be stopped; an interview video can take minutes to copy.
void copyFile(const QString &from, const QString &to, const TranscriptionCoordinator::FractionCallback &onFraction,
              const CancellationToken &cancellation)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw FileSystemError(
            QStringLiteral("“%1” could not be read (%2).").arg(QFileInfo(from).fileName(), source.errorString()), from);
    }
    QFile destination(to);
    // NewOnly makes the open fail when the target exists, so a copy never overwrites a file.
    if (!destination.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw FileSystemError(QStringLiteral("The copy of “%1” could not be made (%2).")
                                  .arg(QFileInfo(from).fileName(), destination.errorString()),
                              to);
    }
    const qint64 total = source.size();
    qint64 copied = 0;
    QByteArray chunk;
    while (true) {
        // Checked before each chunk, so a cancel waits for one read and write at most. The partial
        // file stays behind; importMedia removes its folder.
        throwIfCancelled(cancellation);
        chunk = source.read(copyChunkBytes);
        // An empty chunk means either an error or the end of the file. The error is tested first,
        // or a failed read would pass for a complete copy.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            throw FileSystemError(
                QStringLiteral("“%1” could not be read (%2).").arg(QFileInfo(from).fileName(), source.errorString()),
                from);
        }
        if (chunk.isEmpty())
            break;
        if (destination.write(chunk) != chunk.size()) {
            throw FileSystemError(QStringLiteral("The copy of “%1” could not be written (%2).")
                                      .arg(QFileInfo(from).fileName(), destination.errorString()),
                                  to);
        }
        copied += chunk.size();
        // A 20 MB file is copied as 8, 8 and 4 MB and reports 0.4, 0.8 and 1.0. An empty file
        // reports nothing, which also avoids dividing by zero.
        if (onFraction && total > 0)
            onFraction(double(copied) / double(total));
    }
    // Buffered bytes may fail to reach the disk only now. The destructor would close the file
    // without a way to report that.
    if (!destination.flush()) {
        throw FileSystemError(QStringLiteral("The copy of “%1” could not be written (%2).")
                                  .arg(QFileInfo(from).fileName(), destination.errorString()),
                              to);
    }
}

// The type of a stored exception can only be examined by throwing it again. The pointer must not
// be null.
bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TranscriptionCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

TranscriptionRunOutcome outcomeOf(const std::exception_ptr &error)
{
    // A cancellation is settled first and carries no message, so it is not taken for a failure.
    if (isCancellation(error))
        return { TranscriptionRunOutcome::Kind::cancelled, {}, false };
    TranscriptionRunOutcome outcome { TranscriptionRunOutcome::Kind::failed, {}, false };
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        outcome.message = QString::fromUtf8(exception.what());
        outcome.isNetworkUnreachable = ModelDownloadFailure::isNetworkUnreachable(exception);
    } catch (...) {
        outcome.message = QStringLiteral("The transcription stopped for an unknown reason.");
    }
    return outcome;
}

} // namespace

// The state that workers and the coordinator share. The mutex guards the engine pointer and the
// set of claims; the quitting flag is atomic and is read without it.
struct TranscriptionCoordinator::Core
{
    mutable std::mutex mutex;
    std::shared_ptr<TranscriptionEngine> engine;
    QSet<QUuid> inFlight;
    // Set when the application quits: the runs it stops then leave their status as it is.
    std::atomic<bool> isQuitting = false;

    // Returns a copy of the shared pointer, so a run keeps its engine alive even if useEngine puts
    // another in place meanwhile.
    std::shared_ptr<TranscriptionEngine> currentEngine() const
    {
        const std::lock_guard lock(mutex);
        return engine;
    }

    // The test and the insertion happen under one lock, so two callers cannot both claim the same
    // recording.
    void claim(const Recording &recording)
    {
        const std::lock_guard lock(mutex);
        if (inFlight.contains(recording.id))
            throw TranscriptionCoordinatorError::alreadyTranscribing(recording.displayName);
        inFlight.insert(recording.id);
    }

    void release(const QUuid &recordingId)
    {
        const std::lock_guard lock(mutex);
        inFlight.remove(recordingId);
    }

    bool isInFlight(const QUuid &recordingId) const
    {
        const std::lock_guard lock(mutex);
        return inFlight.contains(recordingId);
    }

    // One run of a recording already claimed; the claim is given back when the stored status is final.
    static void run(const std::shared_ptr<Core> &core, const std::shared_ptr<TranscriptionEngine> &engine,
                    const Recording &recording, const QProjectBundle &bundle, bool isRetranscription,
                    std::optional<int> speakerCountHint, const TranscriptionProgressCallback &onProgress,
                    const CancellationToken &cancellation)
    {
        // Gives the claim back on every way out, exceptions included. Being declared before the
        // status writes, it is destroyed after them, so nobody sees a "transcribing" row without a
        // claim while the run is still finishing.
        struct Release
        {
            const std::shared_ptr<Core> &core;
            QUuid id;
            ~Release() { core->release(id); }
        } release { core, recording.id };

        const BrevaneDatabase &store = bundle.database();
        // Decided before the engine starts. A recording that already has segments is treated as a
        // replacement even when the caller did not ask for a re-transcription, and this choice
        // also picks the status after a failure.
        const bool replaces = isRetranscription || !store.fetchRecordingSegments(recording.id).isEmpty();
        store.updateRecordingStatus(recording.id, RecordingStatus::transcribing);
        try {
            const QString audioPath = bundle.filePath(recording.originalRelpath);
            const TranscriptionPipelineResult result
                = engine->transcribe(audioPath, recording.id, speakerCountHint, onProgress, cancellation);
            // From here a cancel changes nothing: the result is complete and is stored.
            if (replaces) {
                store.replaceTranscriptionResult(recording.id, result.segments, result.speakers,
                                                 result.diarizationSegments);
            } else {
                store.commitTranscriptionResult(recording.id, result.segments, result.speakers,
                                                result.diarizationSegments);
            }
        } catch (...) {
            // A first run ends as cancelled or failed. When quitting, the row stays
            // "transcribing", so the next scan can report a first run as interrupted.
            if (!core->isQuitting) {
                // A replacement that did not happen leaves the previous transcript, so the recording is still
                // transcribed.
                const RecordingStatus after = replaces         ? RecordingStatus::transcribed
                    : isCancellation(std::current_exception()) ? RecordingStatus::cancelled
                                                               : RecordingStatus::failed;
                try {
                    store.updateRecordingStatus(recording.id, after);
                } catch (...) {
                    // The run's own error is the one to report.
                }
            }
            // The inner handler has ended, so this rethrows the run's own exception and not one
            // from the status write.
            throw;
        }
    }
};

TranscriptionCoordinator::TranscriptionCoordinator(JobRunner &jobs, std::shared_ptr<TranscriptionEngine> engine,
                                                   QString modelHost, QObject *parent)
    : QObject(parent)
    , m_core(std::make_shared<Core>())
    , m_jobs(jobs)
    , m_modelHost(std::move(modelHost))
{
    m_core->engine = std::move(engine);
}

TranscriptionCoordinator::~TranscriptionCoordinator()
{
    // Must come before the cancels below: a worker that stops while the flag is still false would
    // store a cancelled status.
    m_core->isQuitting = true;
    // The runs are children: deleting them cancels their jobs, whose work then returns without a status write.
    for (const QPointer<TranscriptionRun> &run : std::as_const(m_runs)) {
        // A run may have been deleted already, which leaves its guarded pointer null.
        if (run)
            run->cancel();
    }
}

std::shared_ptr<TranscriptionEngine> TranscriptionCoordinator::standardEngine(const QSettings &settings,
                                                                              QString *modelHost)
{
    WhisperRecognizerProvider::Settings whisper;
    const QString endpoint = settings.value(QStringLiteral("transcription/modelEndpoint")).toString();
    const QString repository = settings.value(QStringLiteral("transcription/modelRepository")).toString();
    // An empty or invalid address leaves the provider's default endpoint in place, and the host
    // reported below is then that default's.
    if (const QUrl url(endpoint); !endpoint.isEmpty() && url.isValid())
        whisper.endpoint = url;
    if (!repository.isEmpty())
        whisper.repository = repository;
    if (modelHost)
        *modelHost = whisper.endpoint.host();
    TranscriptionEngine::Settings engineSettings;
    engineSettings.recognizerProvider = std::make_shared<WhisperRecognizerProvider>(whisper);
    return std::make_shared<TranscriptionEngine>(engineSettings);
}

// The reference does not keep the engine alive. After useEngine, the old engine lasts only as long
// as something else, such as a run, still holds it.
TranscriptionEngine &TranscriptionCoordinator::engine() const
{
    return *m_core->currentEngine();
}

// Affects later runs only; those already started captured the engine they began with.
void TranscriptionCoordinator::useEngine(std::shared_ptr<TranscriptionEngine> engine, QString modelHost)
{
    {
        const std::lock_guard lock(m_core->mutex);
        m_core->engine = std::move(engine);
    }
    m_modelHost = std::move(modelHost);
}

namespace {

// Kept apart from the coordinator so an import on a worker never needs the coordinator itself, which goes
// when the application quits.
Recording importMedia(const QString &sourcePath, const QProjectBundle &bundle,
                      const TranscriptionCoordinator::FractionCallback &onCopyFraction,
                      const CancellationToken &cancellation)
{
    // A project that cannot be written cannot take a copy either: the researcher needs to hear why, not which
    // folder could not be made.
    if (bundle.readOnly())
        throw *bundle.readOnly();
    Recording recording;
    // The id is needed before the copy, since the media folder and the stored path are both
    // derived from it.
    recording.id = QUuid::createUuid();
    const QFileInfo source(sourcePath);
    const QString extension = source.suffix();
    if (extension.isEmpty())
        throw TranscriptionCoordinatorError::sourceFileHasNoExtension(sourcePath);

    const ProjectFileSystem &files = ProjectFileSystem::standard();
    const QString copyRelpath = PackageLayout::originalMediaRelpath(recording.id, extension);
    QString mediaFolder;
    // From here on, a failure removes the media folder, so that an import leaves either a row with
    // its file or neither.
    try {
        // Through the package's own path helper: a path that would lead out of the package is refused.
        mediaFolder = bundle.filePath(PackageLayout::mediaFolderRelpath(recording.id));
        const QString copyPath = bundle.filePath(copyRelpath);
        try {
            files.makePath(mediaFolder);
        } catch (const FileSystemError &) {
            // The package became read-only after it was opened.
            const QString root = QDir::cleanPath(QFileInfo(bundle.rootURL()).absoluteFilePath());
            // When the package refuses writes, that reason replaces the folder error; otherwise
            // the original error goes on unchanged.
            if (const std::optional<ProjectReadOnlyError::Reason> refusal = files.writeRefusal(root))
                throw ProjectReadOnlyError(root, *refusal);
            throw;
        }
        copyFile(sourcePath, copyPath, onCopyFraction, cancellation);
        // The duration is read from the copy, which also shows that the media can be opened before
        // a row points to it.
        double durationSeconds = 0.0;
        try {
            durationSeconds = MediaAsset::loadDurationSeconds(copyPath);
        } catch (const AudioConversionError &error) {
            // The copy's name means nothing to the researcher: name the file they picked.
            throw AudioConversionError(error.reason(), sourcePath, error.nativeDescription());
        }
        // The last point at which a cancel has an effect; after it the row is inserted.
        throwIfCancelled(cancellation);

        recording.projectId = QUuid::createUuid();
        // Only the last suffix is dropped: "talk.part1.mp4" is shown as "talk.part1".
        recording.displayName = source.completeBaseName();
        recording.originalRelpath = copyRelpath;
        recording.durationSeconds = durationSeconds;
        // "MOV" is lowered to "mov" and counts as video; an extension outside the set counts as
        // audio.
        recording.sourceKind = videoExtensions().contains(extension.toLower()) ? SourceKind::video : SourceKind::audio;
        recording.status = RecordingStatus::imported;
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.updatedAt = recording.createdAt;
        // Comes last, so a row never refers to a copy that is incomplete or unreadable.
        bundle.database().insertRecording(recording);
    } catch (...) {
        // No row was inserted: nothing of this import may stay in the package.
        try {
            // An empty folder path means the path helper threw before anything was created, so
            // there is nothing to remove.
            if (!mediaFolder.isEmpty())
                bundle.removeFromPackage(PackageLayout::mediaFolderRelpath(recording.id));
        } catch (const std::exception &) {
            // The import's own error is the one to report.
        }
        throw;
    }
    return recording;
}

} // namespace

Recording TranscriptionCoordinator::importRecording(const QString &sourcePath, const QProjectBundle &bundle,
                                                    const FractionCallback &onCopyFraction,
                                                    const CancellationToken &cancellation) const
{
    return importMedia(sourcePath, bundle, onCopyFraction, cancellation);
}

// The set of running recordings is taken before the rows are read. In the other order, a run
// ending in between would leave a row read as "transcribing" with no claim to explain it, and
// would be reported as interrupted.
QList<Recording> TranscriptionCoordinator::scanForOrphanedRecordings(const QProjectBundle &bundle) const
{
    const QSet<QUuid> running = runningRecordings();
    QList<Recording> recordings = fetchRecordings(bundle.database(), running);
    const QSet<QUuid> interrupted = interruptedAmong(recordings, running);
    recordings.removeIf([&interrupted](const Recording &recording) { return !interrupted.contains(recording.id); });
    return recordings;
}

// Checks the given snapshot and the live claims: the first covers runs that ended since it was
// taken, the second runs that started since.
QSet<QUuid> TranscriptionCoordinator::interruptedAmong(const QList<Recording> &recordings,
                                                       const QSet<QUuid> &running) const
{
    QSet<QUuid> interrupted;
    for (const Recording &recording : recordings) {
        if (recording.status == RecordingStatus::transcribing && !running.contains(recording.id)
            && !m_core->isInFlight(recording.id))
            interrupted.insert(recording.id);
    }
    return interrupted;
}

// Reads the rows and corrects those marked "transcribing" that already have segments, as a
// re-transcription leaves them while it runs or after it was interrupted. Callers see them as
// transcribed, so they do not count as interrupted.
QList<Recording> TranscriptionCoordinator::fetchRecordings(const BrevaneDatabase &store, const QSet<QUuid> &running)
{
    QList<Recording> recordings = store.fetchAllRecordings();
    for (Recording &recording : recordings) {
        if (recording.status != RecordingStatus::transcribing || store.fetchRecordingSegments(recording.id).isEmpty())
            continue;
        recording.status = RecordingStatus::transcribed;
        // A live run still owns the stored status, so only the returned copy is changed and the
        // row is left alone.
        if (running.contains(recording.id))
            continue;
        try {
            store.updateRecordingStatus(recording.id, RecordingStatus::transcribed);
        } catch (const std::exception &) {
            // Read-only, or the write failed: the transcript is shown all the same, and the next read tries again.
        }
    }
    return recordings;
}

void TranscriptionCoordinator::deleteRecording(const Recording &recording, ProjectSession &session) const
{
    // Refused during a run, whose worker still reads the media file and will write to the row.
    if (m_core->isInFlight(recording.id))
        throw TranscriptionCoordinatorError::deletedWhileTranscribing(recording.displayName);
    // The database goes first: if this throws, the media is still there for the row that remains.
    session.deleteRecordingCascade(recording.id);
    // Found through the id, not the stored path, so a damaged path can never point the removal elsewhere.
    try {
        session.bundle().removeFromPackage(PackageLayout::mediaFolderRelpath(recording.id));
    } catch (const std::exception &) {
        // The recording is gone; a folder left behind costs disk space, not data.
    }
}

bool TranscriptionCoordinator::isTranscribing(const QUuid &recordingId) const
{
    return m_core->isInFlight(recordingId);
}

// Returns a copy taken under the lock, a snapshot that may be out of date as soon as it is used.
QSet<QUuid> TranscriptionCoordinator::runningRecordings() const
{
    const std::lock_guard lock(m_core->mutex);
    return m_core->inFlight;
}

Job *TranscriptionCoordinator::startImport(QObject *owner, const QString &sourcePath, const QProjectBundle &bundle,
                                           std::function<void(const Recording &)> onImported)
{
    // The worker captures the path and the bundle by value and calls importMedia directly, so it
    // needs nothing from this coordinator.
    return m_jobs.start(
        owner,
        [sourcePath, bundle](const JobContext &context) {
            // Capturing the context by reference works because importMedia calls the callback only
            // while it runs itself.
            return importMedia(
                sourcePath, bundle, [&context](double fraction) { context.reportProgress(fraction); },
                context.cancellation());
        },
        [onImported = std::move(onImported)](const Recording &recording) { onImported(recording); });
}

TranscriptionRun *TranscriptionCoordinator::startRun(const Recording &recording, const QProjectBundle &bundle,
                                                     bool isRetranscription, std::optional<int> speakerCountHint)
{
    // Claimed here, on the GUI thread, so an orphan scan made before the worker starts already skips it.
    m_core->claim(recording);
    auto *run = new TranscriptionRun(recording, bundle.rootURL(), isRetranscription, this);
    // Entries of deleted runs are dropped here, which keeps the list from growing with each start.
    m_runs.removeIf([](const QPointer<TranscriptionRun> &entry) { return entry.isNull(); });
    m_runs.append(run);

    auto shared = std::make_shared<TranscriptionRun::Shared>();
    Job *job = m_jobs.start(run,
                            [core = m_core, engine = m_core->currentEngine(), recording, bundle, isRetranscription,
                             speakerCountHint, shared](const JobContext &context) {
                                // The phase is stored under the lock before progress is reported,
                                // so whoever reacts to the report finds a phase at least as new.
                                // The report itself is made after the lock is released.
                                const TranscriptionProgressCallback onProgress
                                    = [&context, shared](const TranscriptionPhase &phase) {
                                          {
                                              const std::lock_guard lock(shared->mutex);
                                              shared->phase = phase;
                                          }
                                          context.reportProgress(phase.fraction());
                                      };
                                TranscriptionRunOutcome outcome;
                                // Exceptions become an outcome here, so the job itself ends
                                // normally and a failure travels through the shared state. A run
                                // that succeeds keeps the default outcome.
                                try {
                                    Core::run(core, engine, recording, bundle, isRetranscription, speakerCountHint,
                                              onProgress, context.cancellation());
                                } catch (...) {
                                    outcome = outcomeOf(std::current_exception());
                                }
                                // Core::run has returned by now, so the claim is already given
                                // back when the outcome appears.
                                const std::lock_guard lock(shared->mutex);
                                shared->outcome = outcome;
                            });
    // The run reads the same shared object, so a phase or outcome the worker has already stored is
    // not lost.
    run->attach(job, shared);
    return run;
}

// Finished runs can remain in m_runs until they are deleted and the next start prunes them, so
// both conditions are tested.
QList<TranscriptionRun *> TranscriptionCoordinator::runs() const
{
    QList<TranscriptionRun *> running;
    for (const QPointer<TranscriptionRun> &run : m_runs) {
        if (run && run->isRunning())
            running.append(run);
    }
    return running;
}
