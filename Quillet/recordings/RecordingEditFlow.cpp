/*
 * Carries a rename or deletion from request to outcome. The two request methods only emit a
 * signal; the writes happen when the answer comes back, and exceptions from them are turned into
 * failed() instead of reaching the caller.
 */
#include "RecordingEditFlow.h"

#include "app/ProjectSession.h"
#include "services/TranscriptionCoordinator.h"

#include <QDateTime>

#include <exception>

RecordingEditFlow::RecordingEditFlow(ProjectSession &session, TranscriptionCoordinator &coordinator,
                                     const QObject *writer, QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_coordinator(coordinator)
    , m_writer(writer)
{
    // The session may go away while a dialog is still open; a late answer then finds null and does
    // nothing.
    connect(&session, &QObject::destroyed, this, [this] { m_session = nullptr; });
}

void RecordingEditFlow::beginRename(const Recording &recording)
{
    emit renameRequested(recording);
}

void RecordingEditFlow::rename(const Recording &recording, const QString &typedName)
{
    const QString newName = typedName.trimmed();
    if (!m_session || newName.isEmpty() || newName == recording.displayName)
        return;
    std::optional<Recording> stored;
    try {
        // The store reads the recording in the rename's own transaction: what another writer changed meanwhile
        // (its status after a run) is kept, and nothing is read on the window's thread beforehand.
        const ProjectSession::OwnWrite own(m_writer);
        stored = m_session->renameRecording(recording.id, newName, QDateTime::currentDateTimeUtc());
    } catch (const std::exception &error) {
        emit failed(tr("Couldn't Rename Recording"), QString::fromUtf8(error.what()));
        return;
    }
    // An empty result means there was no recording left to rename, which passes silently and isn't
    // reported as a failure.
    if (stored)
        emit renamed(*stored);
}

void RecordingEditFlow::requestDeletion(const Recording &recording)
{
    emit deletionRequested(recording);
}

void RecordingEditFlow::deleteRecording(const Recording &recording)
{
    if (!m_session)
        return;
    try {
        // The mark lasts for this block, so it has ended by the time deleted() or failed() is
        // emitted.
        const ProjectSession::OwnWrite own(m_writer);
        m_coordinator.deleteRecording(recording, *m_session);
    } catch (const std::exception &error) {
        emit failed(tr("Couldn't Delete Recording"), QString::fromUtf8(error.what()));
        return;
    }
    emit deleted(recording.id);
}
