/*
 * Keeps the window's copy of the project and turns the screens' requests into calls on the
 * session. The renames and the study frame are written to the session only; the shown values
 * change when its recordingsChanged and projectChanged signals lead to reloadRecordings and
 * reloadProjectHeader. What a listener needs, such as a pending id or a sheet's text, is stored
 * before the signal that makes it look. Exceptions from the session stop here: a failed load or
 * user action becomes an alert through showError, while a failed reload leaves the old values on
 * show.
 */
#include "ProjectViewState.h"

#include "AppState.h"
#include "ProjectSession.h"

#include <BrevaneData/PackageLayout.h>
#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneModel/Project.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// Reads the exception's bytes as UTF-8; the result is the message of an alert.
QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// Wires signals and sets fallback titles but reads nothing: the list stays empty until loadProject
// runs or the session reports a change. Both references have to outlive this object.
ProjectViewState::ProjectViewState(AppState &appState, ProjectSession &session, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_session(session)
    , m_projectTitle(tr("Untitled Project"))
    , m_loadErrorTitle(tr("Couldn't Read Project"))
{
    // Only changes made while the window exists are acted on; a command already pending is not.
    connect(&m_appState, &AppState::pendingCommandChanged, this, &ProjectViewState::consumePendingCommand);
    // Another screen renamed a recording, imported one or changed the project's header.
    connect(&m_session, &ProjectSession::recordingsChanged, this, &ProjectViewState::reloadRecordings);
    connect(&m_session, &ProjectSession::projectChanged, this, &ProjectViewState::reloadProjectHeader);
}

ProjectViewState::~ProjectViewState() = default;

void ProjectViewState::loadProject()
{
    reloadProjectHeader();

    QList<Recording> recordings;
    try {
        recordings = m_session.fetchAllRecordings();
    } catch (const std::exception &error) {
        // The list and the selection stay as they were, though the header may already have been
        // refreshed above.
        showError(tr("Couldn't Read Project"), messageOf(error));
        return;
    }
    m_recordings = recordings;
    emit recordingsChanged();
    refreshDashboardStats();
    // A destination chosen before the load finished is kept. When there is none, choosing Research
    // Home refreshes the stats a second time, so such a load raises m_dashboardStatsLoadCount by
    // two.
    if (!m_selection)
        setSelection(ProjectSidebarItem::researchHome());

    // Runs that never finished: still stored as transcribing, yet nothing in this window is running them.
    QSet<QUuid> orphans;
    for (const Recording &recording : std::as_const(m_recordings)) {
        if (recording.status == RecordingStatus::transcribing)
            orphans.insert(recording.id);
    }
    // Replaces the whole set, so an id found by an earlier load drops out once its recording is no
    // longer stored as transcribing.
    m_orphanedIDs = orphans;
    emit statusOverridesChanged();
}

void ProjectViewState::setSelection(const std::optional<ProjectSidebarItem> &selection)
{
    // Stops the round trip with the sidebar: a click sets the selection, the signal makes the list
    // show it, and setting the same value again ends here without a signal.
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
    // Tests the member and not the argument, so if a listener moved the selection during the
    // signal, the destination now in force decides.
    if (m_selection == ProjectSidebarItem::researchHome())
        refreshDashboardStats();
}

std::optional<RecordingStatusOverride> ProjectViewState::statusOverride(const Recording &recording) const
{
    // Progress is looked up before the orphans: an interrupted recording that is being run again
    // is in both, and has to show its run.
    if (const auto progress = m_activeProgress.constFind(recording.id); progress != m_activeProgress.constEnd())
        return *progress;
    if (m_orphanedIDs.contains(recording.id))
        return RecordingStatusOverride::interrupted();
    return std::nullopt;
}

// Returns a copy, which a later reload does not update; an unknown id gives nullopt.
std::optional<Recording> ProjectViewState::recording(const QUuid &id) const
{
    for (const Recording &candidate : m_recordings) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

void ProjectViewState::dismissLoadError()
{
    if (!m_loadError)
        return;
    m_loadError.reset();
    emit loadErrorChanged();
}

// An empty progress ends the run's entry. The signal goes out on each call, even for an equal
// value, and each one makes the sidebar rebuild its rows.
void ProjectViewState::setActiveProgress(const QUuid &recordingId,
                                         const std::optional<RecordingStatusOverride> &progress)
{
    if (progress)
        m_activeProgress.insert(recordingId, *progress);
    else
        m_activeProgress.remove(recordingId);
    emit statusOverridesChanged();
}

void ProjectViewState::openRecording(const QUuid &recordingId)
{
    setSelection(ProjectSidebarItem::recording(recordingId));
}

void ProjectViewState::openSegment(const QUuid &recordingId, const QUuid &segmentId)
{
    // Stored first, because setSelection emits selectionChanged before it returns and a screen
    // reacting to that has to find the id.
    m_pendingScrollSegmentId = segmentId;
    setSelection(ProjectSidebarItem::recording(recordingId));
}

void ProjectViewState::openMaterial(const QUuid &recordingId, const std::optional<QUuid> &segmentId)
{
    // Assigned even when empty, so material without a segment does not scroll to a target left by
    // an earlier call.
    m_pendingScrollSegmentId = segmentId;
    setSelection(ProjectSidebarItem::recording(recordingId));
}

void ProjectViewState::openFinding(const QUuid &findingId)
{
    m_pendingFindingId = findingId;
    setSelection(ProjectSidebarItem::findings());
}

void ProjectViewState::openMemo(const QUuid &memoId)
{
    m_pendingMemoId = memoId;
    setSelection(ProjectSidebarItem::researchMemos());
}

// Called once the target has been used, so the next visit does not jump there again. No signal is
// sent, as nothing on show changes.
void ProjectViewState::consumeScrollSegment()
{
    m_pendingScrollSegmentId.reset();
}

void ProjectViewState::consumeFindingHandOff()
{
    m_pendingFindingId.reset();
}

void ProjectViewState::consumeMemoHandOff()
{
    m_pendingMemoId.reset();
}

void ProjectViewState::requestImport()
{
    emit importPanelRequested();
}

void ProjectViewState::reportImportUnavailable()
{
    showError(tr("Couldn't Import Recording"), tr("Importing recordings is not part of this build of Quillet yet."));
}

void ProjectViewState::requestFirstTranscription(const Recording &recording)
{
    m_pendingFirstTranscribe = recording;
    // One signal serves the sheets and the rename fields alike; a listener has to read the fields
    // to learn what is to be shown.
    emit presentationChanged();
}

void ProjectViewState::requestRetranscription(const Recording &recording)
{
    m_pendingRetranscribe = recording;
    emit presentationChanged();
}

void ProjectViewState::dismissTranscriptionSheets()
{
    m_pendingFirstTranscribe.reset();
    m_pendingRetranscribe.reset();
    emit presentationChanged();
}

void ProjectViewState::beginRecordingRename(const Recording &recording)
{
    // The old name is filled in before the signal, so the field opens with it.
    m_renameRecordingText = recording.displayName;
    m_renamingRecording = recording;
    emit presentationChanged();
}

// Stays silent: the text comes from typing, and a signal would make listeners refresh at each key.
void ProjectViewState::setRenameRecordingText(const QString &text)
{
    m_renameRecordingText = text;
}

void ProjectViewState::saveRecordingRename()
{
    if (!m_renamingRecording)
        return;
    const Recording renamed = *m_renamingRecording;
    // " Interview 2 " becomes "Interview 2"; if that is the present name, or nothing is left, no
    // write takes place.
    const QString newName = m_renameRecordingText.trimmed();
    if (!newName.isEmpty() && newName != renamed.displayName) {
        try {
            // Fetched anew, because the copy taken when the rename began may be old. Only the name
            // and the time are changed, so a status stored since then survives. A recording that
            // is gone is skipped.
            if (std::optional<Recording> stored = m_session.fetchRecording(renamed.id)) {
                stored->displayName = newName;
                stored->updatedAt = QDateTime::currentDateTimeUtc();
                m_session.updateRecording(*stored);
            }
        } catch (const std::exception &error) {
            showError(tr("Couldn't Rename Recording"), messageOf(error));
        }
    }
    // Ends the rename in every case, after an empty name or a failed write too.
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

// The database goes first. If it refuses, the method returns before the media folder is touched,
// so a recording that is still stored keeps its files.
void ProjectViewState::deleteRecording(const Recording &recording)
{
    try {
        m_session.deleteRecordingCascade(recording.id);
    } catch (const std::exception &error) {
        showError(tr("Couldn't Delete Recording"), messageOf(error));
        return;
    }
    // The rows are gone; a media folder that cannot be removed (or that would lead out of the package) is left
    // behind without a message.
    try {
        m_session.bundle().removeFromPackage(PackageLayout::mediaFolderRelpath(recording.id));
    } catch (const std::exception &) { }

    // Leaves the selection empty only if the deleted recording was the one shown.
    if (m_selection == ProjectSidebarItem::recording(recording.id))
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
    // m_projectTitle is not set in this method; the new title arrives through reloadProjectHeader.
    // Ending the rename is left to dismissProjectRename.
    if (newTitle.isEmpty() || newTitle == m_projectTitle)
        return;
    try {
        Project project;
        if (const std::optional<Project> stored = m_session.fetchProject()) {
            project.notes = stored->notes;
            project.settings = stored->settings;
        }
        project.title = newTitle;
        m_session.saveProject(project);
    } catch (const std::exception &error) {
        showError(tr("Couldn't Rename Project"), messageOf(error));
        return;
    }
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

// Returns false after showing the alert, so the caller knows the frame was not stored.
bool ProjectViewState::saveStudyFrame(const StudyFrame &frame)
{
    Project project;
    try {
        if (const std::optional<Project> stored = m_session.fetchProject())
            project = *stored;
        else
            project.title = m_projectTitle;
        project.setStudyFrame(frame);
        m_session.saveProject(project);
    } catch (const std::exception &error) {
        showError(tr("Couldn't Save Study Frame"), messageOf(error));
        return false;
    }
    return true;
}

void ProjectViewState::seedSampleProject()
{
    const SampleProjectSeeder seeder;
    QUuid recordingId;
    try {
        recordingId = seeder.seed(m_session.storeForJobs());
    } catch (const std::exception &error) {
        showError(tr("Couldn't Create Sample Project"), messageOf(error));
        return;
    }
    // Without its audio the sample is still a complete transcript to code; a missing file or a failed copy
    // is not worth an alert.
    const QString audio = sampleAudioPath();
    // The path begins with ":/", so it names a resource built into the program and not a file on
    // disk; QFileInfo reads both.
    if (!audio.isEmpty() && QFileInfo::exists(audio)) {
        try {
            seeder.installSampleMedia(audio, recordingId, m_session.rootURL());
        } catch (const std::exception &) { }
    }
    // The seeder writes in one transaction of its own; tell every screen about the new interview.
    m_session.announce(ProjectChange::recordings | ProjectChange::segments | ProjectChange::speakers
                           | ProjectChange::codes | ProjectChange::codeAssignments,
                       recordingId);
}

QString ProjectViewState::sampleAudioPath()
{
    return QStringLiteral(":/SampleInterview.m4a");
}

void ProjectViewState::consumePendingCommand()
{
    // Copied out before the command is cleared. If clearing it signals a change, the nested call
    // finds no command and returns.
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

// Title and frame are compared separately, so a listener hears only of the one that changed. With
// no project stored, both stay as they are.
void ProjectViewState::reloadProjectHeader()
{
    try {
        if (const std::optional<Project> project = m_session.fetchProject()) {
            if (project->title != m_projectTitle) {
                m_projectTitle = project->title;
                emit projectTitleChanged();
            }
            if (project->studyFrame() != m_studyFrame) {
                m_studyFrame = project->studyFrame();
                emit studyFrameChanged();
            }
        }
    } catch (const std::exception &) {
        // An unreadable header keeps the title and frame the window already shows.
    }
}

// Does not look for orphans as loadProject does: a recording found transcribing now may have been
// started since the load and is not an interrupted one.
void ProjectViewState::reloadRecordings()
{
    try {
        m_recordings = m_session.fetchAllRecordings();
    } catch (const std::exception &) {
        // The change itself succeeded; the list refreshes with the next load.
        return;
    }
    emit recordingsChanged();
    refreshDashboardStats();
}

// Computes no figures itself; it counts the request and tells listeners to load them again.
void ProjectViewState::refreshDashboardStats()
{
    ++m_dashboardStatsLoadCount;
    emit dashboardStatsChanged();
}

// Title and message are both in place before the one signal. A newer error replaces one that was
// not yet dismissed.
void ProjectViewState::showError(const QString &title, const QString &message)
{
    m_loadErrorTitle = title;
    m_loadError = AppAlertError::fromMessage(message);
    emit loadErrorChanged();
}
