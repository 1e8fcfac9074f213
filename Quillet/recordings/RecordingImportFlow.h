#pragma once

#include <BrevaneModel/Recording.h>

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <optional>

class Job;
class ProjectSession;
class TranscriptionCoordinator;

// Bringing a recording into the open project: the window asks for a file (fileRequested(), answered with
// importFile()), the copy into the package runs on the job runner with its progress and a way to stop it, and the
// recording that came in is handed on with imported(). A failure is told with failed() and changes nothing else.
class RecordingImportFlow : public QObject
{
    Q_OBJECT

public:
    RecordingImportFlow(ProjectSession &session, TranscriptionCoordinator &coordinator, QObject *parent = nullptr);

    // Asks the window for the file to import.
    void requestFile();
    void importFile(const QString &sourcePath);

    // The imports under way: the name of the file being copied and how far the copy is.
    struct Progress
    {
        QString fileName;
        double fraction = 0.0;
    };
    std::optional<Progress> progress() const;
    void cancel();

signals:
    void fileRequested();
    void progressChanged();
    void imported(const Recording &recording);
    void failed(const QString &title, const QString &message);

private:
    void forgetEndedImports();

    ProjectSession *m_session;
    TranscriptionCoordinator &m_coordinator;
    QList<QPair<QPointer<Job>, QString>> m_imports;
};
