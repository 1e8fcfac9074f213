#pragma once

#include <BrevaneModel/Recording.h>

#include <QObject>
#include <QUuid>

class ProjectSession;
class TranscriptionCoordinator;

// Renaming and deleting a recording from the project window. Each begins with a request the window answers with
// its own dialog (renameRequested(), deletionRequested()); the answer comes back as rename() or deleteRecording(),
// whose outcome is renamed() or deleted(), or failed() with the alert's title. The writes are marked as `writer`'s
// own (the window's), which shows them at once without reading them back.
class RecordingEditFlow : public QObject
{
    Q_OBJECT

public:
    RecordingEditFlow(ProjectSession &session, TranscriptionCoordinator &coordinator, const QObject *writer,
                      QObject *parent = nullptr);

    void beginRename(const Recording &recording);
    // The name typed for `recording` as the dialog showed it: trimmed; a blank or unchanged name changes nothing,
    // nor does one for a recording deleted meanwhile.
    void rename(const Recording &recording, const QString &typedName);
    void requestDeletion(const Recording &recording);
    // Deletes the recording with everything on it, and its media.
    void deleteRecording(const Recording &recording);

signals:
    void renameRequested(const Recording &recording);
    void renamed(const Recording &recording);
    void deletionRequested(const Recording &recording);
    void deleted(const QUuid &recordingId);
    void failed(const QString &title, const QString &message);

private:
    ProjectSession *m_session;
    TranscriptionCoordinator &m_coordinator;
    const QObject *m_writer;
};
