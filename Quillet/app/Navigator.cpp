/*
 * Turns each request to go somewhere into at most two steps: a one-shot hand-off is stored, then
 * the sidebar selection is set, which signals listeners. Errors that arrive late are routed to
 * whichever alert still exists.
 */
#include "Navigator.h"

#include <QtDebug>

Navigator::Navigator(ProjectSession &session, QObject *parent)
    : ProjectOverview(parent)
    , m_session(session)
    , m_applicationAlerts(ApplicationAlerts::application())
{ }

void Navigator::setSelection(const std::optional<ProjectSidebarItem> &selection)
{
    // Selecting what is already selected emits nothing, even when an open method has just written
    // a new hand-off.
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void Navigator::openRecording(const QUuid &recordingId)
{
    setSelection(ProjectSidebarItem::recording(recordingId));
}

void Navigator::openSegment(const QUuid &recordingId, const QUuid &segmentId)
{
    openMaterial(recordingId, segmentId);
}

void Navigator::openMaterial(const QUuid &recordingId, const std::optional<QUuid> &segmentId)
{
    // Without a segment this clears any earlier scroll target.
    m_pendingScrollSegmentId = segmentId;
    setSelection(ProjectSidebarItem::recording(recordingId));
}

void Navigator::openFinding(const QUuid &findingId)
{
    m_pendingFindingId = findingId;
    setSelection(ProjectSidebarItem::findings());
}

void Navigator::openMemo(const QUuid &memoId)
{
    m_pendingMemoId = memoId;
    setSelection(ProjectSidebarItem::researchMemos());
}

void Navigator::presentLateError(const QPointer<Navigator> &window, const QString &title, const QString &message)
{
    // A QPointer turns null once its window is destroyed, so this test picks the fallback.
    if (window)
        window->presentError(title, message);
    else if (ApplicationAlerts *alerts = ApplicationAlerts::application())
        alerts->present(title, message);
    else
        qWarning().noquote() << title << message;
}
