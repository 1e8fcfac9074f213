#include "ProjectViewState.h"

#include "AppState.h"
#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "recordings/RecordingEditFlow.h"
#include "recordings/RecordingImportFlow.h"
#include "recordings/TranscriptionFlow.h"
#include "services/TranscriptionCoordinator.h"

#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneModel/Project.h>

#include <QFileInfo>
#include <QtDebug>

#include <exception>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Where the sample interview's audio is looked for (an application resource).
QString sampleAudioPath()
{
    return QStringLiteral(":/SampleInterview.m4a");
}

} // namespace

ProjectViewState::ProjectViewState(AppState &appState, ProjectSession &session, QObject *parent)
    : Navigator(session, parent)
    , m_appState(appState)
    , m_imports(new RecordingImportFlow(session, appState.transcriptionCoordinator(), this))
    , m_transcriptions(new TranscriptionFlow(session, appState.transcriptionCoordinator(), this))
    , m_recordingEdits(new RecordingEditFlow(session, appState.transcriptionCoordinator(), this, this))
    , m_loadErrorTitle(tr("Couldn't Read Project"))
{
    // Named at once as the researcher last saw it, not "Untitled Project" until the header is read.
    if (const QString name = appState.currentProjectName(); !name.isEmpty())
        m_projectTitle = name;
    // Only commands posted while the window exists are acted on; one already pending is not. Each is cleared
    // before it is acted on, so the same command can be posted again at once.
    connect(&m_appState, &AppState::pendingCommandChanged, this, [this] {
        const std::optional<ProjectCommand> command = m_appState.pendingCommand();
        if (!command)
            return;
        m_appState.setPendingCommand(std::nullopt);
        if (command->kind() == ProjectCommand::Kind::importRecording)
            requestImport();
        else if (command->item())
            setSelection(*command->item());
    });
    // Research Home shows statistics as fresh as the moment it was chosen.
    connect(this, &Navigator::selectionChanged, this, [this] {
        if (selection() == ProjectSidebarItem::researchHome())
            refreshDashboardStats();
    });
    // A screen or a job renamed, imported, transcribed or deleted a recording, changed the project's header or a
    // research question. The window's own writes show what they changed at once; the others are read on the job
    // runner, so a worker's long transaction never holds the window up.
    connect(&session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        const ChangeSet others = changes.excluding(this);
        if (others.touches(StoreTable::project))
            readProjectHeader();
        if (others.touches(StoreTable::recording))
            readRecordings();
        else if (others.touches(StoreTable::researchQuestion))
            refreshDashboardStats();
    });
    // The project closes before its window goes: runs go on without this window, imports stop (the flows see to
    // both), and the window's reads end with the session. A result already on its way is dropped rather than
    // delivered: delivering it would start the next read (Research Home's statistics after the recordings) on the
    // session that is gone.
    connect(&session, &QObject::destroyed, this, [this] {
        m_isSessionOpen = false;
        m_recordingsRead.cancel();
        m_headerRead.cancel();
        if (m_dashboardStatsJob)
            m_dashboardStatsJob->cancel();
    });

    // The recording that came in is selected, and the window asks how many people speak in it.
    connect(m_imports, &RecordingImportFlow::imported, this, [this](const Recording &imported) {
        if (!recording(imported.id)) {
            m_recordings.append(imported);
            emit recordingsChanged();
        }
        setSelection(ProjectSidebarItem::recording(imported.id));
        m_transcriptions->requestFirstTranscription(imported);
    });
    connect(m_transcriptions, &TranscriptionFlow::runRequested, this, [this](const QUuid &recordingId) {
        m_orphanedIDs.remove(recordingId);
        emit statusOverridesChanged();
    });
    connect(m_transcriptions, &TranscriptionFlow::progressChanged, this, &ProjectViewState::setActiveProgress);
    // The window's own rename or delete shows at once.
    const auto showOwnRecordingsChange = [this] {
        emit recordingsChanged();
        refreshDashboardStats();
        // A read already on its way began before the change and would bring the old rows back.
        if (m_recordingsRead.isRunning())
            readRecordings();
    };
    connect(m_recordingEdits, &RecordingEditFlow::renamed, this,
            [this, showOwnRecordingsChange](const Recording &renamed) {
                for (Recording &shown : m_recordings) {
                    if (shown.id == renamed.id)
                        shown = renamed;
                }
                showOwnRecordingsChange();
            });
    connect(m_recordingEdits, &RecordingEditFlow::deleted, this,
            [this, showOwnRecordingsChange](const QUuid &recordingId) {
                m_recordings.removeIf([&recordingId](const Recording &shown) { return shown.id == recordingId; });
                showOwnRecordingsChange();
                if (selection() == ProjectSidebarItem::recording(recordingId))
                    setSelection(std::nullopt);
                m_orphanedIDs.remove(recordingId);
                emit statusOverridesChanged();
            });
    const auto present = [this](const QString &title, const QString &message) { presentError(title, message); };
    connect(m_imports, &RecordingImportFlow::failed, this, present);
    connect(m_transcriptions, &TranscriptionFlow::failed, this, present);
    connect(m_recordingEdits, &RecordingEditFlow::failed, this, present);
}

ProjectViewState::~ProjectViewState() = default;

void ProjectViewState::loadProject()
{
    if (!m_isSessionOpen)
        return;
    m_isLoading = true;
    // Read again: the page that told why the last load could not read them waits for this one.
    if (std::exchange(m_recordingsReadFailure, std::nullopt))
        emit recordingsChanged();
    readProjectHeader();
    readRecordings();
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
    m_loadErrorTitle = title;
    m_loadError = AppAlertError::fromMessage(message);
    emit loadErrorChanged();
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

QString ProjectViewState::unsavedWritingMessage() const
{
    return tr("Some of what you wrote in \u201c%1\u201d could not be saved, as its alert said. Closing the project now "
              "loses that writing; Cancel keeps the project open.")
        .arg(m_projectTitle);
}

void ProjectViewState::requestImport()
{
    m_imports->requestFile();
}

void ProjectViewState::requestFirstTranscription(const Recording &recording)
{
    m_transcriptions->requestFirstTranscription(recording);
}

void ProjectViewState::requestRetranscription(const Recording &recording)
{
    m_transcriptions->requestRetranscription(recording);
}

void ProjectViewState::cancelTranscription(const QUuid &recordingId)
{
    m_transcriptions->cancelTranscription(recordingId);
}

void ProjectViewState::beginRecordingRename(const Recording &recording)
{
    m_recordingEdits->beginRename(recording);
}

void ProjectViewState::requestRecordingDeletion(const Recording &recording)
{
    m_recordingEdits->requestDeletion(recording);
}

void ProjectViewState::beginProjectRename()
{
    emit projectRenameRequested(m_projectTitle);
}

void ProjectViewState::renameProject(const QString &typedTitle)
{
    const QString newTitle = typedTitle.trimmed();
    if (!m_isSessionOpen || newTitle.isEmpty() || newTitle == m_projectTitle)
        return;
    try {
        // Read in the write's own transaction: the notes and settings stored are kept as they are.
        const ProjectSession::OwnWrite own(this);
        showProjectHeader(session().updateProject([&newTitle](Project &project) { project.title = newTitle; }));
    } catch (const std::exception &error) {
        presentError(tr("Couldn't Rename Project"), messageOf(error));
    }
}

void ProjectViewState::setEditingStudyFrame(bool isEditing)
{
    if (isEditing == m_isEditingStudyFrame)
        return;
    m_isEditingStudyFrame = isEditing;
    if (isEditing)
        emit studyFrameEditorRequested();
}

bool ProjectViewState::saveStudyFrame(const StudyFrame &frame)
{
    if (!m_isSessionOpen)
        return false;
    try {
        const ProjectSession::OwnWrite own(this);
        showProjectHeader(session().updateProject([&frame](Project &project) {
            // A project whose header was never stored is stored as the window names it once read: the name it showed
            // before (the one Open Recent knew) is only a placeholder.
            if (project.title.isEmpty())
                project.title = untitledProjectTitle();
            project.setStudyFrame(frame);
        }));
    } catch (const std::exception &error) {
        presentError(tr("Couldn't Save Study Frame"), messageOf(error));
        return false;
    }
    return true;
}

void ProjectViewState::seedSampleProject()
{
    // Only into a project known to be empty: the guide that offers it shows for no other, and a study with
    // recordings must never receive the sample's interview and codes.
    if (!m_isSessionOpen || !m_recordingsKnown || !m_recordings.isEmpty())
        return;
    const SampleProjectSeeder seeder;
    QUuid recordingId;
    try {
        // Announced like any other write: the recordings and the statistics are read again on the job runner.
        recordingId = seeder.seed(session().storeForJobs());
    } catch (const std::exception &error) {
        presentError(tr("Couldn't Create Sample Project"), messageOf(error));
        return;
    }
    // The project is no longer known to be empty: the guide gives way until the recordings are read again (the
    // write's announcement reads them), so a second click cannot add the sample twice.
    m_recordingsKnown = false;
    emit recordingsChanged();
    // Without its audio the sample is still a complete transcript to code; a missing file or a failed copy
    // is not worth an alert.
    const QString audio = sampleAudioPath();
    if (!audio.isEmpty() && QFileInfo::exists(audio)) {
        try {
            seeder.installSampleMedia(audio, recordingId, session().rootURL());
        } catch (const std::exception &) { }
    }
}

void ProjectViewState::readProjectHeader()
{
    if (!m_isSessionOpen)
        return;
    m_headerRead.start(
        session(), this, [](const BrevaneDatabase &store) { return store.fetchProject(); },
        [this](const std::optional<Project> &project) { showProjectHeader(project); },
        // An unreadable header keeps the title and frame the window already shows.
        [](const QString &) {});
}

void ProjectViewState::showProjectHeader(const std::optional<Project> &read)
{
    // A package with no header reads "Untitled Project", in place of the name shown while it was read.
    const Project project = read.value_or(Project { untitledProjectTitle(), {}, {} });
    // A read already on its way began before this header was stored and would bring the old one back.
    if (m_headerRead.isRunning())
        readProjectHeader();
    if (project.title != m_projectTitle) {
        m_projectTitle = project.title;
        emit projectTitleChanged();
    }
    if (project.studyFrame() != m_studyFrame) {
        m_studyFrame = project.studyFrame();
        emit studyFrameChanged();
    }
}

void ProjectViewState::readRecordings()
{
    if (!m_isSessionOpen)
        return;
    // Taken before the read and handed to what looks at it: a run that ends between the read and its delivery has
    // given its recording back by then, while the read still shows it as transcribing.
    const QSet<QUuid> running = m_appState.transcriptionCoordinator().runningRecordings();
    m_recordingsRead.start(
        session(), this,
        [running](const BrevaneDatabase &store) { return TranscriptionCoordinator::fetchRecordings(store, running); },
        [this, running](QList<Recording> recordings) {
            m_recordings = std::move(recordings);
            m_recordingsKnown = true;
            m_recordingsReadFailure.reset();
            emit recordingsChanged();
            const QSet<QUuid> interrupted
                = m_appState.transcriptionCoordinator().interruptedAmong(m_recordings, running);
            if (!std::exchange(m_isLoading, false)) {
                // A mark the store no longer bears out goes: the run it was taken for stored how it ended.
                if (const QSet<QUuid> kept = m_orphanedIDs & interrupted; kept != m_orphanedIDs) {
                    m_orphanedIDs = kept;
                    emit statusOverridesChanged();
                }
                refreshDashboardStats();
                return;
            }
            // Selecting Research Home computes the statistics; loading computes them otherwise. Once either way.
            if (!selection())
                setSelection(ProjectSidebarItem::researchHome());
            else
                refreshDashboardStats();
            // First transcriptions that never finished: read as transcribing, with no run working on them when the
            // read began nor now (a re-transcription cut off reads as transcribed).
            m_orphanedIDs = interrupted;
            // Runs of this project that went on while no window showed it (the project was closed and opened
            // again).
            m_transcriptions->followRunsOf(m_recordings);
            emit statusOverridesChanged();
        },
        [this](const QString &message) {
            // A change's read that fails keeps the list shown; it refreshes with the next load. A load's tells why,
            // and until the recordings are known the screens that depend on them say so, with the way to read again.
            if (!std::exchange(m_isLoading, false))
                return;
            presentError(tr("Couldn't Read Project"), message);
            if (!m_recordingsKnown) {
                m_recordingsReadFailure = message;
                emit recordingsChanged();
            }
        });
}
