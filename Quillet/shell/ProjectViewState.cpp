#include "ProjectViewState.h"

#include "AppState.h"
#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "reports/ExportWriter.h"
#include "services/TranscriptionCoordinator.h"
#include "services/TranscriptionPhaseDisplay.h"

#include <BrevaneData/PackageLayout.h>
#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneModel/Project.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <exception>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

bool isSamePackage(const QString &left, const QString &right)
{
    return QFileInfo(left).absoluteFilePath() == QFileInfo(right).absoluteFilePath();
}

} // namespace

ProjectViewState::ProjectViewState(AppState &appState, ProjectSession &session, QObject *parent)
    : Navigator(session, parent)
    , m_appState(appState)
    , m_loadErrorTitle(tr("Couldn't Read Project"))
{
    // Only changes made while the window exists are acted on; a command already pending is not.
    connect(&m_appState, &AppState::pendingCommandChanged, this, &ProjectViewState::consumePendingCommand);
    // Research Home shows statistics as fresh as the moment it was chosen.
    connect(this, &Navigator::selectionChanged, this, [this] {
        if (selection() == ProjectSidebarItem::researchHome())
            refreshDashboardStats();
    });
    // A screen or a job renamed, imported, transcribed or deleted a recording, changed the project's header or a
    // research question.
    // The window's own writes read back what they changed at once.
    // Read on the job runner: a worker's long transaction never holds the window up.
    connect(&session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        const ChangeSet others = changes.excluding(this);
        if (others.touches(StoreTable::project))
            readProjectHeaderInBackground();
        if (others.touches(StoreTable::recording))
            readRecordingsInBackground();
        else if (others.touches(StoreTable::researchQuestion))
            refreshDashboardStats();
    });
    // The project closes before its window goes: runs go on without this window, imports stop, and the window's
    // reads end with the session. A result already on its way is dropped rather than delivered: delivering it
    // would start the next read (Research Home's statistics after the recordings) on the session that is gone.
    connect(&session, &QObject::destroyed, this, [this] {
        m_isSessionOpen = false;
        for (const QPointer<TranscriptionRun> &run : std::as_const(m_activeTasks)) {
            if (run)
                run->disconnect(this);
        }
        cancelImports();
        m_recordingsRead.cancel();
        m_headerRead.cancel();
        if (m_dashboardStatsJob)
            m_dashboardStatsJob->cancel();
    });
}

ProjectViewState::~ProjectViewState() = default;

void ProjectViewState::loadProject()
{
    if (!m_isSessionOpen)
        return;
    // The window's own reads come first, while no worker holds the project: the two small reads it needs to
    // choose a screen never wait on one.
    reloadProjectHeader();

    QList<Recording> recordings;
    try {
        recordings = session().fetchAllRecordings();
    } catch (const std::exception &error) {
        showError(tr("Couldn't Read Project"), messageOf(error));
        return;
    }
    m_recordings = recordings;
    emit recordingsChanged();
    // Selecting Research Home computes the statistics; loading computes them otherwise. Once either way.
    if (!selection())
        setSelection(ProjectSidebarItem::researchHome());
    else
        refreshDashboardStats();

    // Runs that never finished: still stored as transcribing, yet no run is working on them.
    TranscriptionCoordinator &coordinator = m_appState.transcriptionCoordinator();
    QSet<QUuid> orphans;
    for (const Recording &stored : std::as_const(m_recordings)) {
        if (stored.status == RecordingStatus::transcribing && !coordinator.isTranscribing(stored.id))
            orphans.insert(stored.id);
    }
    m_orphanedIDs = orphans;
    // Runs of this project that went on while no window showed it (the project was closed and opened again).
    for (TranscriptionRun *run : coordinator.runs()) {
        if (isSamePackage(run->packagePath(), session().rootURL()) && !m_activeTasks.contains(run->recording().id)
            && recording(run->recording().id))
            follow(run);
    }
    emit statusOverridesChanged();
}

void ProjectViewState::dismissLoadError()
{
    if (!m_loadError)
        return;
    m_loadError.reset();
    emit loadErrorChanged();
}

void ProjectViewState::setActiveProgress(const QUuid &recordingId,
                                         const std::optional<RecordingStatusOverride> &progress)
{
    if (progress)
        m_activeProgress.insert(recordingId, *progress);
    else
        m_activeProgress.remove(recordingId);
    emit statusOverridesChanged();
}

void ProjectViewState::requestImport()
{
    emit importPanelRequested();
}

void ProjectViewState::importAndTranscribe(const QString &sourcePath)
{
    if (!m_isSessionOpen)
        return;
    const auto forgetEndedImports = [this] {
        m_imports.removeIf([](const auto &entry) { return !entry.first || !entry.first->isRunning(); });
        emit importProgressChanged();
    };
    Job *job = m_appState.transcriptionCoordinator().startImport(
        this, sourcePath, session().bundle(), [this, forgetEndedImports](const Recording &imported) {
            // The copy is done: its progress goes before the sheet comes.
            forgetEndedImports();
            if (!recording(imported.id)) {
                m_recordings.append(imported);
                emit recordingsChanged();
            }
            setSelection(ProjectSidebarItem::recording(imported.id));
            m_pendingFirstTranscribe = imported;
            emit presentationChanged();
        });
    m_imports.append({ job, QFileInfo(sourcePath).fileName() });
    connect(job, &Job::progressed, this, &ProjectViewState::importProgressChanged);
    connect(job, &Job::failed, this,
            [this](const QString &message) { showError(tr("Couldn't Import Recording"), message); });
    connect(job, &Job::ended, this, forgetEndedImports);
    emit importProgressChanged();
}

std::optional<ProjectViewState::ImportProgress> ProjectViewState::importProgress() const
{
    for (const auto &[job, fileName] : m_imports) {
        if (job && job->isRunning())
            return ImportProgress { fileName, job->fraction() };
    }
    return std::nullopt;
}

void ProjectViewState::cancelImports()
{
    for (const auto &entry : std::as_const(m_imports)) {
        if (entry.first)
            entry.first->cancel();
    }
}

void ProjectViewState::requestFirstTranscription(const Recording &recording)
{
    if (isTranscribing(recording.id))
        return;
    m_pendingFirstTranscribe = recording;
    emit presentationChanged();
}

void ProjectViewState::requestRetranscription(const Recording &recording)
{
    if (isTranscribing(recording.id))
        return;
    m_pendingRetranscribe = recording;
    emit presentationChanged();
}

void ProjectViewState::dismissTranscriptionSheets()
{
    m_pendingFirstTranscribe.reset();
    m_pendingRetranscribe.reset();
    emit presentationChanged();
}

void ProjectViewState::setFirstTranscribeSpeakerHint(std::optional<int> speakerCount)
{
    m_firstTranscribeSpeakerHint = speakerCount;
}

void ProjectViewState::setSpeakerCountHint(std::optional<int> speakerCount)
{
    m_speakerCountHint = speakerCount;
}

void ProjectViewState::startFirstTranscription()
{
    if (!m_pendingFirstTranscribe)
        return;
    const Recording recording = *std::exchange(m_pendingFirstTranscribe, std::nullopt);
    const std::optional<int> speakerCount = std::exchange(m_firstTranscribeSpeakerHint, std::nullopt);
    emit presentationChanged();
    runTranscription(recording, false, speakerCount);
}

void ProjectViewState::cancelFirstTranscription()
{
    m_firstTranscribeSpeakerHint.reset();
    m_pendingFirstTranscribe.reset();
    emit presentationChanged();
}

void ProjectViewState::startRetranscription()
{
    if (!m_pendingRetranscribe)
        return;
    const Recording recording = *std::exchange(m_pendingRetranscribe, std::nullopt);
    const std::optional<int> speakerCount = std::exchange(m_speakerCountHint, std::nullopt);
    emit presentationChanged();
    runTranscription(recording, true, speakerCount);
}

void ProjectViewState::cancelRetranscription()
{
    m_speakerCountHint.reset();
    m_pendingRetranscribe.reset();
    emit presentationChanged();
}

void ProjectViewState::runTranscription(const Recording &recording, bool isRetranscription,
                                        std::optional<int> speakerCountHint)
{
    if (!m_isSessionOpen || isTranscribing(recording.id))
        return;
    m_orphanedIDs.remove(recording.id);
    TranscriptionRun *run = nullptr;
    try {
        run = m_appState.transcriptionCoordinator().startRun(recording, session().bundle(), isRetranscription,
                                                             speakerCountHint);
    } catch (const std::exception &error) {
        emit statusOverridesChanged();
        showError(tr("Transcription Failed"), messageOf(error));
        return;
    }
    follow(run);
    emit statusOverridesChanged();
}

void ProjectViewState::cancelTranscription(const QUuid &recordingId)
{
    if (const QPointer<TranscriptionRun> run = m_activeTasks.value(recordingId))
        run->cancel();
}

void ProjectViewState::follow(TranscriptionRun *run)
{
    const QUuid id = run->recording().id;
    m_activeTasks.insert(id, run);
    m_activeProgress.insert(id,
                            run->latestPhase() ? TranscriptionPhaseDisplay::phaseOverride(*run->latestPhase())
                                               : TranscriptionPhaseDisplay::starting());
    connect(run, &TranscriptionRun::phaseReported, this,
            [this, id](const TranscriptionPhase &phase) { showRunPhase(id, phase); });
    connect(run, &TranscriptionRun::finished, this, [this, run] { finishRun(run); });
}

void ProjectViewState::showRunPhase(const QUuid &recordingId, const TranscriptionPhase &phase)
{
    setActiveProgress(recordingId, TranscriptionPhaseDisplay::phaseOverride(phase));
}

void ProjectViewState::finishRun(TranscriptionRun *run)
{
    const QUuid id = run->recording().id;
    const TranscriptionRunOutcome outcome = run->outcome().value_or(TranscriptionRunOutcome {});
    m_activeTasks.remove(id);
    m_activeProgress.remove(id);
    emit statusOverridesChanged();

    if (outcome.kind == TranscriptionRunOutcome::Kind::failed) {
        if (outcome.isNetworkUnreachable) {
            showError(tr("Connect to the Internet Once"),
                      tr("Quillet downloads its speech model the first time you transcribe (about 1.6 GB, once). "
                         "It couldn't reach the internet. Connect, then choose Retry Transcription \u2014 nothing "
                         "was changed in your project, and after this download Quillet works fully offline."));
        } else {
            showError(tr("Transcription Failed"), outcome.message);
        }
    }
    // A cancel was the researcher's own doing: nothing to call them back for.
    if (outcome.kind != TranscriptionRunOutcome::Kind::cancelled)
        emit attentionRequested();
}

void ProjectViewState::beginRecordingRename(const Recording &recording)
{
    m_renameRecordingText = recording.displayName;
    m_renamingRecording = recording;
    emit presentationChanged();
}

void ProjectViewState::setRenameRecordingText(const QString &text)
{
    m_renameRecordingText = text;
}

void ProjectViewState::saveRecordingRename()
{
    if (!m_renamingRecording)
        return;
    const Recording renamed = *m_renamingRecording;
    const QString newName = m_renameRecordingText.trimmed();
    if (!newName.isEmpty() && newName != renamed.displayName) {
        try {
            if (std::optional<Recording> stored = session().fetchRecording(renamed.id)) {
                stored->displayName = newName;
                stored->updatedAt = QDateTime::currentDateTimeUtc();
                const ProjectSession::OwnWrite own(this);
                session().updateRecording(*stored);
                reloadRecordings();
            }
        } catch (const std::exception &error) {
            showError(tr("Couldn't Rename Recording"), messageOf(error));
        }
    }
    cancelRecordingRename();
}

void ProjectViewState::cancelRecordingRename()
{
    m_renamingRecording.reset();
    emit presentationChanged();
}

void ProjectViewState::requestRecordingDeletion(const Recording &recording)
{
    m_pendingDeleteRecording = recording;
    emit presentationChanged();
}

void ProjectViewState::deleteRecording(const Recording &recording)
{
    try {
        const ProjectSession::OwnWrite own(this);
        m_appState.transcriptionCoordinator().deleteRecording(recording, session());
    } catch (const std::exception &error) {
        showError(tr("Couldn't Delete Recording"), messageOf(error));
        return;
    }
    reloadRecordings();
    if (selection() == ProjectSidebarItem::recording(recording.id))
        setSelection(std::nullopt);
    m_orphanedIDs.remove(recording.id);
    emit statusOverridesChanged();
}

void ProjectViewState::dismissDeleteConfirmation()
{
    m_pendingDeleteRecording.reset();
    emit presentationChanged();
}

void ProjectViewState::beginProjectRename()
{
    m_renameProjectText = m_projectTitle;
    m_isRenamingProject = true;
    emit presentationChanged();
}

void ProjectViewState::setRenameProjectText(const QString &text)
{
    m_renameProjectText = text;
}

void ProjectViewState::saveProjectRename()
{
    const QString newTitle = m_renameProjectText.trimmed();
    if (newTitle.isEmpty() || newTitle == m_projectTitle)
        return;
    try {
        Project project;
        if (const std::optional<Project> stored = session().fetchProject()) {
            project.notes = stored->notes;
            project.settings = stored->settings;
        }
        project.title = newTitle;
        const ProjectSession::OwnWrite own(this);
        session().saveProject(project);
    } catch (const std::exception &error) {
        showError(tr("Couldn't Rename Project"), messageOf(error));
        return;
    }
    reloadProjectHeader();
}

void ProjectViewState::dismissProjectRename()
{
    m_isRenamingProject = false;
    emit presentationChanged();
}

void ProjectViewState::setEditingStudyFrame(bool isEditing)
{
    if (isEditing == m_isEditingStudyFrame)
        return;
    m_isEditingStudyFrame = isEditing;
    emit presentationChanged();
}

bool ProjectViewState::saveStudyFrame(const StudyFrame &frame)
{
    Project project;
    try {
        if (const std::optional<Project> stored = session().fetchProject())
            project = *stored;
        else
            project.title = m_projectTitle;
        project.setStudyFrame(frame);
        const ProjectSession::OwnWrite own(this);
        session().saveProject(project);
    } catch (const std::exception &error) {
        showError(tr("Couldn't Save Study Frame"), messageOf(error));
        return false;
    }
    reloadProjectHeader();
    return true;
}

void ProjectViewState::seedSampleProject()
{
    const SampleProjectSeeder seeder;
    QUuid recordingId;
    try {
        const ProjectSession::OwnWrite own(this);
        recordingId = seeder.seed(session().storeForJobs());
    } catch (const std::exception &error) {
        showError(tr("Couldn't Create Sample Project"), messageOf(error));
        return;
    }
    reloadRecordings();
    // Without its audio the sample is still a complete transcript to code; a missing file or a failed copy
    // is not worth an alert.
    const QString audio = sampleAudioPath();
    if (!audio.isEmpty() && QFileInfo::exists(audio)) {
        try {
            seeder.installSampleMedia(audio, recordingId, session().rootURL());
        } catch (const std::exception &) { }
    }
}

QString ProjectViewState::sampleAudioPath()
{
    return QStringLiteral(":/SampleInterview.m4a");
}

void ProjectViewState::consumePendingCommand()
{
    const std::optional<ProjectCommand> command = m_appState.pendingCommand();
    if (!command)
        return;
    // Cleared before acting, so the same command can be posted again at once.
    m_appState.setPendingCommand(std::nullopt);
    if (command->kind() == ProjectCommand::Kind::importRecording)
        requestImport();
    else if (command->item())
        setSelection(*command->item());
}

void ProjectViewState::reloadProjectHeader()
{
    m_headerRead.cancel();
    try {
        showProjectHeader(session().fetchProject());
    } catch (const std::exception &) {
        // An unreadable header keeps the title and frame the window already shows.
    }
}

void ProjectViewState::showProjectHeader(const std::optional<Project> &project)
{
    if (!project)
        return;
    if (project->title != m_projectTitle) {
        m_projectTitle = project->title;
        emit projectTitleChanged();
    }
    if (project->studyFrame() != m_studyFrame) {
        m_studyFrame = project->studyFrame();
        emit studyFrameChanged();
    }
}

void ProjectViewState::reloadRecordings()
{
    // A read started for an earlier change would land after this one with older rows.
    m_recordingsRead.cancel();
    try {
        m_recordings = session().fetchAllRecordings();
    } catch (const std::exception &) {
        // The change itself succeeded; the list refreshes with the next load.
        return;
    }
    emit recordingsChanged();
    refreshDashboardStats();
}

void ProjectViewState::readRecordingsInBackground()
{
    if (!m_isSessionOpen)
        return;
    m_recordingsRead.start(
        session(), this, [](const BrevaneDatabase &store) { return store.fetchAllRecordings(); },
        [this](QList<Recording> recordings) {
            m_recordings = std::move(recordings);
            emit recordingsChanged();
            refreshDashboardStats();
        },
        // The change itself succeeded; the list refreshes with the next load.
        [](const QString &) {});
}

void ProjectViewState::readProjectHeaderInBackground()
{
    if (!m_isSessionOpen)
        return;
    m_headerRead.start(
        session(), this, [](const BrevaneDatabase &store) { return store.fetchProject(); },
        [this](const std::optional<Project> &project) { showProjectHeader(project); },
        // An unreadable header keeps the title and frame the window already shows.
        [](const QString &) {});
}

void ProjectViewState::refreshDashboardStats()
{
    if (!m_isSessionOpen)
        return;
    ++m_dashboardStatsLoadCount;
    if (m_dashboardStatsJob)
        m_dashboardStatsJob->cancel();
    m_dashboardStatsJob = session().read(
        this, [](const BrevaneDatabase &store) { return ProjectDashboardStats::compute(store); },
        [this](ProjectDashboardStats stats) {
            m_dashboardStats = std::move(stats);
            emit dashboardStatsChanged();
        });
    Job *job = m_dashboardStatsJob;
    connect(job, &Job::failed, this, [this](const QString &message) {
        // Research Home then shows an empty study until the next computation; the researcher sees no alert.
        qWarning().noquote() << "Research Home statistics could not be read:" << message;
        m_dashboardStats = ProjectDashboardStats::empty();
        emit dashboardStatsChanged();
    });
}

void ProjectViewState::presentError(const QString &title, const QString &message)
{
    showError(title, message);
}

void ProjectViewState::setExportStopConfirmer(std::function<bool(ExportWriter &exports)> confirm)
{
    m_confirmExportStop = std::move(confirm);
}

QString ProjectViewState::exportStopMessage(const QString &fileName, int waitingCount)
{
    if (waitingCount <= 0)
        return tr("\u201c%1\u201d is still being written. Closing the project now stops the export and the file is "
                  "not saved.")
            .arg(fileName);
    if (waitingCount == 1)
        return tr("\u201c%1\u201d is still being written, and 1 more export waits after it. Closing the project now "
                  "stops both and neither file is saved.")
            .arg(fileName);
    return tr("\u201c%1\u201d is still being written, and %2 more exports wait after it. Closing the project now "
              "stops them all and none of the files is saved.")
        .arg(fileName, QString::number(waitingCount));
}

bool ProjectViewState::savePendingEdits()
{
    // An export belongs to the window: it would be lost with the project, so the researcher decides first.
    if (ExportWriter *exports = ExportWriter::find(session()); exports && exports->isWriting()) {
        if (m_confirmExportStop && !m_confirmExportStop(*exports))
            return false;
        exports->cancelAll();
    }
    return Navigator::savePendingEdits();
}

void ProjectViewState::showError(const QString &title, const QString &message)
{
    m_loadErrorTitle = title;
    m_loadError = AppAlertError::fromMessage(message);
    emit loadErrorChanged();
}
