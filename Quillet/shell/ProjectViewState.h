#pragma once

#include "app/AppAlertError.h"
#include "app/LatestRead.h"
#include "app/Navigator.h"
#include "app/ProjectDashboardStats.h"
#include "app/ProjectSidebarItem.h"
#include "design/RecordingStatusOverride.h"

#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/StudyFrame.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class AppState;
class ExportWriter;
class Job;
class ProjectSession;
class TranscriptionPhase;
class TranscriptionRun;

// Everything the project window keeps beyond one screen: the project's title and study frame, its
// recordings, the selected destination, the live state of transcription runs, what its alerts and sheets
// are showing, and the one-shot hand-offs between screens. Housekeeping (rename, delete, study frame,
// sample project) lives here too; the window only draws this state and forwards input. Project data is read and
// written through the session, whose announcements keep the title and the recordings in step with every screen.
class ProjectViewState : public Navigator
{
    Q_OBJECT

public:
    ProjectViewState(AppState &appState, ProjectSession &session, QObject *parent = nullptr);
    ~ProjectViewState() override;

    AppState &appState() const { return m_appState; }
    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const QString &loadErrorTitle() const { return m_loadErrorTitle; }
    const std::optional<Recording> &renamingRecording() const { return m_renamingRecording; }
    const QString &renameRecordingText() const { return m_renameRecordingText; }
    const std::optional<Recording> &pendingDeleteRecording() const { return m_pendingDeleteRecording; }
    bool isRenamingProject() const { return m_isRenamingProject; }
    const QString &renameProjectText() const { return m_renameProjectText; }
    bool isEditingStudyFrame() const { return m_isEditingStudyFrame; }
    const std::optional<Recording> &pendingFirstTranscribe() const { return m_pendingFirstTranscribe; }
    const std::optional<Recording> &pendingRetranscribe() const { return m_pendingRetranscribe; }
    // The speaker counts chosen in the two sheets; none means "detect automatically".
    const std::optional<int> &firstTranscribeSpeakerHint() const { return m_firstTranscribeSpeakerHint; }
    const std::optional<int> &speakerCountHint() const { return m_speakerCountHint; }
    // How many times Research Home's statistics were computed; they are recomputed on the same occasions.
    int dashboardStatsLoadCount() const { return m_dashboardStatsLoadCount; }

    // Runs each time the window comes on screen: title, study frame, recordings, default selection and the
    // marks of runs that ended without finishing.
    void loadProject();
    void dismissLoadError();
    // Live progress of a run, kept by the transcription flow while it runs.
    void setActiveProgress(const QUuid &recordingId, const std::optional<RecordingStatusOverride> &progress);

    void requestImport() override;
    // Research Home's statistics are read again, off the GUI thread; dashboardStatsChanged() follows once they
    // are in. A newer request supersedes one still running. A store error empties them (one diagnostic line).
    void refreshDashboardStats() override;
    // An alert in the project window under a screen's own title, for screens whose failure can outlive them (a
    // save made as the screen goes).
    void presentError(const QString &title, const QString &message) override;
    // Before the screens' waiting edits, an export being written: it would be lost with the project.
    bool savePendingEdits() override;
    // Asked before the project closes or the application quits while an export is being written, with the writer
    // (the file being written, those waiting after it): true goes ahead and stops them all, false keeps the project
    // open. Without one, closing goes ahead.
    void setExportStopConfirmer(std::function<bool(ExportWriter &exports)> confirm);
    // What that question says: the file being written and how many exports wait after it.
    static QString exportStopMessage(const QString &fileName, int waitingCount);
    // Copies the chosen file into the project on the job runner; once it is in, selects it and asks how many
    // people speak in it. A failure raises "Couldn't Import Recording" and changes nothing else.
    void importAndTranscribe(const QString &sourcePath);
    // The imports under way: the name of the file being copied and how far the copy is.
    struct ImportProgress
    {
        QString fileName;
        double fraction = 0.0;
    };
    std::optional<ImportProgress> importProgress() const;
    void cancelImports();
    // Neither sheet opens for a recording whose run is under way.
    void requestFirstTranscription(const Recording &recording) override;
    void requestRetranscription(const Recording &recording) override;
    // A sheet closed by other means than its buttons: the chosen speaker count stays for its next opening.
    void dismissTranscriptionSheets();
    void setFirstTranscribeSpeakerHint(std::optional<int> speakerCount);
    void setSpeakerCountHint(std::optional<int> speakerCount);
    // The sheets' buttons; each resets its sheet's speaker count.
    void startFirstTranscription();
    void cancelFirstTranscription();
    void startRetranscription();
    void cancelRetranscription();
    // Starts a run of the recording on the job runner and shows its phases until it ends.
    void runTranscription(const Recording &recording, bool isRetranscription, std::optional<int> speakerCountHint);
    // Stops the recording's run, when one is under way.
    void cancelTranscription(const QUuid &recordingId) override;
    bool isTranscribing(const QUuid &recordingId) const { return m_activeTasks.contains(recordingId); }

    void beginRecordingRename(const Recording &recording) override;
    void setRenameRecordingText(const QString &text);
    void saveRecordingRename();
    void cancelRecordingRename();
    void requestRecordingDeletion(const Recording &recording) override;
    void deleteRecording(const Recording &recording);
    void dismissDeleteConfirmation();
    void beginProjectRename();
    void setRenameProjectText(const QString &text);
    void saveProjectRename();
    void dismissProjectRename();
    void setEditingStudyFrame(bool isEditing) override;
    // True when the frame was stored; a failure has already raised "Couldn't Save Study Frame".
    bool saveStudyFrame(const StudyFrame &frame);
    void seedSampleProject();

    // Where the sample interview's audio is looked for (an application resource).
    static QString sampleAudioPath();

signals:
    void loadErrorChanged();
    void presentationChanged();
    void importPanelRequested();
    void importProgressChanged();
    // A run ended in a way the researcher should hear of even while working in another application.
    void attentionRequested();

private:
    void consumePendingCommand();
    // After the window's own writes: read back at once.
    void reloadRecordings();
    void reloadProjectHeader();
    // After others' writes: read on the job runner.
    void readRecordingsInBackground();
    void readProjectHeaderInBackground();
    void showProjectHeader(const std::optional<Project> &project);
    void showError(const QString &title, const QString &message);
    // Shows a run's phases and its end in this window.
    void follow(TranscriptionRun *run);
    void showRunPhase(const QUuid &recordingId, const TranscriptionPhase &phase);
    void finishRun(TranscriptionRun *run);

    AppState &m_appState;
    std::optional<AppAlertError> m_loadError;
    QString m_loadErrorTitle;
    std::optional<Recording> m_pendingRetranscribe;
    std::optional<Recording> m_pendingFirstTranscribe;
    std::optional<int> m_firstTranscribeSpeakerHint;
    std::optional<int> m_speakerCountHint;
    QHash<QUuid, QPointer<TranscriptionRun>> m_activeTasks;
    QList<QPair<QPointer<Job>, QString>> m_imports;
    std::optional<Recording> m_renamingRecording;
    QString m_renameRecordingText;
    std::optional<Recording> m_pendingDeleteRecording;
    bool m_isRenamingProject = false;
    QString m_renameProjectText;
    bool m_isEditingStudyFrame = false;
    int m_dashboardStatsLoadCount = 0;
    QPointer<Job> m_dashboardStatsJob;
    LatestRead m_recordingsRead;
    LatestRead m_headerRead;
    std::function<bool(ExportWriter &exports)> m_confirmExportStop;
    bool m_isSessionOpen = true;
};
