#pragma once

#include "app/AppAlertError.h"
#include "app/LatestRead.h"
#include "app/Navigator.h"

#include <BrevaneModel/Project.h>
#include <BrevaneModel/StudyFrame.h>

#include <QObject>
#include <QPointer>

#include <optional>

class AppState;
class Job;
class ProjectSession;
class RecordingEditFlow;
class RecordingImportFlow;
class TranscriptionFlow;

// Everything the project window keeps beyond one screen: navigation and its one-shot hand-offs, the overview (the
// project's title and study frame, its recordings with their live status, Research Home's statistics), the
// window's alert, and the project's own housekeeping (rename, study frame, sample project). The flows the window
// runs for a recording (import, transcription runs, rename and delete) are objects of their own, owned here; the
// Navigator's flow calls go to them, and what they change shows in the overview. Project data is read on the job
// runner and written through the session, whose announcements keep the overview in step with every screen.
class ProjectViewState : public Navigator
{
    Q_OBJECT

public:
    ProjectViewState(AppState &appState, ProjectSession &session, QObject *parent = nullptr);
    ~ProjectViewState() override;

    AppState &appState() const { return m_appState; }
    RecordingImportFlow &imports() const { return *m_imports; }
    TranscriptionFlow &transcriptions() const { return *m_transcriptions; }
    RecordingEditFlow &recordingEdits() const { return *m_recordingEdits; }
    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const QString &loadErrorTitle() const { return m_loadErrorTitle; }
    bool isEditingStudyFrame() const { return m_isEditingStudyFrame; }
    // How many times Research Home's statistics were computed; they are recomputed on the same occasions.
    int dashboardStatsLoadCount() const { return m_dashboardStatsLoadCount; }

    // Runs each time the window comes on screen: reads the title, study frame and recordings on the job runner;
    // once they are in, the default selection and the marks of runs that ended without finishing.
    void loadProject();
    void dismissLoadError();
    // A recording's live status while its run goes on; none once it has ended.
    void setActiveProgress(const QUuid &recordingId, const std::optional<RecordingStatusOverride> &progress);

    void requestImport() override;
    // Research Home's statistics are read again, off the GUI thread; dashboardStatsChanged() follows once they
    // are in. A newer request supersedes one still running. A store error empties them (one diagnostic line).
    void refreshDashboardStats() override;
    // An alert in the project window under a screen's own title, for screens whose failure can outlive them (a
    // save made as the screen goes).
    void presentError(const QString &title, const QString &message) override;
    // What "Stop the Export?" says, asked before the project is left while an export is being written: the file
    // being written and how many exports wait after it.
    static QString exportStopMessage(const QString &fileName, int waitingCount);
    // What "Discard Unsaved Writing?" says, asked before the project is left while the store still refuses some of
    // the researcher's writing.
    QString unsavedWritingMessage() const;
    void requestFirstTranscription(const Recording &recording) override;
    void requestRetranscription(const Recording &recording) override;
    void cancelTranscription(const QUuid &recordingId) override;
    void beginRecordingRename(const Recording &recording) override;
    void requestRecordingDeletion(const Recording &recording) override;

    // Asks the window for the project rename sheet; its answer comes back as renameProject().
    void beginProjectRename();
    // The title typed, trimmed; a blank or unchanged one changes nothing.
    void renameProject(const QString &typedTitle);
    // True opens the study frame sheet (once); false is the sheet's answer that it has closed.
    void setEditingStudyFrame(bool isEditing) override;
    // True when the frame was stored; a failure has already raised "Couldn't Save Study Frame".
    bool saveStudyFrame(const StudyFrame &frame);
    void seedSampleProject();

signals:
    void loadErrorChanged();
    void projectRenameRequested(const QString &title);
    void studyFrameEditorRequested();

private:
    // The recordings read on the job runner; the first to land after loadProject() also chooses the screen.
    void readRecordings();
    void readProjectHeader();
    void showProjectHeader(const std::optional<Project> &read);

    AppState &m_appState;
    RecordingImportFlow *m_imports;
    TranscriptionFlow *m_transcriptions;
    RecordingEditFlow *m_recordingEdits;
    std::optional<AppAlertError> m_loadError;
    QString m_loadErrorTitle;
    bool m_isEditingStudyFrame = false;
    // A load waits for its recordings to choose the screen and mark runs cut off.
    bool m_isLoading = false;
    int m_dashboardStatsLoadCount = 0;
    QPointer<Job> m_dashboardStatsJob;
    LatestRead m_recordingsRead;
    LatestRead m_headerRead;
    bool m_isSessionOpen = true;
};
