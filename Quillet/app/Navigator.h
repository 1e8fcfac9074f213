#pragma once

#include "ApplicationAlerts.h"
#include "ProjectOverview.h"
#include "ProjectSidebarItem.h"

#include <QList>
#include <QPointer>

#include <optional>

class ProjectSession;

// What a screen is handed instead of its project window: how to go elsewhere (with the one-shot hand-off the next
// screen picks up), an alert that outlives the screen, the flows the window owns (import, transcription, renaming
// or deleting a recording, the study frame), and, as an overview, what the window shows of the whole project. The
// window implements the flows. Writing a screen holds for the store is registered with the session instead
// (ProjectSession::addPendingWriting).
class Navigator : public ProjectOverview
{
    Q_OBJECT

public:
    explicit Navigator(ProjectSession &session, QObject *parent = nullptr);

    // The open project the window shows.
    ProjectSession &session() const { return m_session; }

    const std::optional<ProjectSidebarItem> &selection() const { return m_selection; }
    void setSelection(const std::optional<ProjectSidebarItem> &selection);

    // The hand-off is written before the selection, so the screen that comes finds it.
    void openRecording(const QUuid &recordingId);
    void openSegment(const QUuid &recordingId, const QUuid &segmentId);
    void openMaterial(const QUuid &recordingId, const std::optional<QUuid> &segmentId);
    void openFinding(const QUuid &findingId);
    void openMemo(const QUuid &memoId);
    const std::optional<QUuid> &pendingScrollSegmentId() const { return m_pendingScrollSegmentId; }
    const std::optional<QUuid> &pendingFindingId() const { return m_pendingFindingId; }
    const std::optional<QUuid> &pendingMemoId() const { return m_pendingMemoId; }
    void consumeScrollSegment() { m_pendingScrollSegmentId.reset(); }
    void consumeFindingHandOff() { m_pendingFindingId.reset(); }
    void consumeMemoHandOff() { m_pendingMemoId.reset(); }

    // An alert in the project window under a screen's own title, for screens whose failure can outlive them (a
    // save made as the screen goes).
    virtual void presentError(const QString &title, const QString &message) = 0;
    // The same for work that can outlive the window too (a save panel confirmed after the project was closed):
    // `window`'s alert while there is one, else the application's own alert under the same title.
    static void presentLateError(const QPointer<Navigator> &window, const QString &title, const QString &message);
    // The application's alert, which outlives this window: for work that may end after the window has gone.
    // Null when no application state exists.
    ApplicationAlerts *applicationAlerts() const { return m_applicationAlerts; }
    // The flows the window owns.
    virtual void requestImport() = 0;
    virtual void setEditingStudyFrame(bool isEditing) = 0;
    // Neither transcription sheet opens for a recording whose run is under way.
    virtual void requestFirstTranscription(const Recording &recording) = 0;
    virtual void requestRetranscription(const Recording &recording) = 0;
    // Stops the recording's run, when one is under way.
    virtual void cancelTranscription(const QUuid &recordingId) = 0;
    virtual void beginRecordingRename(const Recording &recording) = 0;
    virtual void requestRecordingDeletion(const Recording &recording) = 0;
    // Research Home's statistics are read again, off the GUI thread; dashboardStatsChanged() follows.
    virtual void refreshDashboardStats() = 0;

signals:
    void selectionChanged();

private:
    ProjectSession &m_session;
    QPointer<ApplicationAlerts> m_applicationAlerts;
    std::optional<ProjectSidebarItem> m_selection;
    std::optional<QUuid> m_pendingScrollSegmentId;
    std::optional<QUuid> m_pendingFindingId;
    std::optional<QUuid> m_pendingMemoId;
};
