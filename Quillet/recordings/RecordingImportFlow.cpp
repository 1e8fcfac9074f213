/*
 * Starts copies of recordings into the open project through the coordinator and keeps their jobs
 * in a list, from which progress and cancelling are answered. A success or the end of a job leads
 * to forgetEndedImports(), which trims the list. progressChanged() carries no values: listeners
 * read the new state with progress().
 */
#include "RecordingImportFlow.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "services/TranscriptionCoordinator.h"

#include <QFileInfo>

RecordingImportFlow::RecordingImportFlow(ProjectSession &session, TranscriptionCoordinator &coordinator,
                                         QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_coordinator(coordinator)
{
    // Imports stop with the project.
    connect(&session, &QObject::destroyed, this, [this] {
        // Null first: from here on importFile() returns at once.
        m_session = nullptr;
        cancel();
    });
}

void RecordingImportFlow::requestFile()
{
    emit fileRequested();
}

void RecordingImportFlow::importFile(const QString &sourcePath)
{
    if (!m_session || sourcePath.isEmpty())
        return;
    Job *job = m_coordinator.startImport(this, sourcePath, m_session->bundle(), [this](const Recording &recording) {
        // The copy is done: its progress goes before what comes next.
        forgetEndedImports();
        emit imported(recording);
    });
    m_imports.append({ job, QFileInfo(sourcePath).fileName() });
    connect(job, &Job::progressed, this, &RecordingImportFlow::progressChanged);
    connect(job, &Job::failed, this,
            [this](const QString &message) { emit failed(tr("Couldn't Import Recording"), message); });
    connect(job, &Job::ended, this, &RecordingImportFlow::forgetEndedImports);
    emit progressChanged();
}

std::optional<RecordingImportFlow::Progress> RecordingImportFlow::progress() const
{
    // Imports are listed in the order they began, and the first one still running is told: with
    // two at 0.5 and 0.1, that is 0.5.
    for (const auto &[job, fileName] : m_imports) {
        if (job && job->isRunning())
            return Progress { fileName, job->fraction() };
    }
    return std::nullopt;
}

void RecordingImportFlow::cancel()
{
    for (const auto &entry : std::as_const(m_imports)) {
        if (entry.first)
            entry.first->cancel();
    }
}

void RecordingImportFlow::forgetEndedImports()
{
    // A job already deleted reads as null here and goes too.
    m_imports.removeIf([](const auto &entry) { return !entry.first || !entry.first->isRunning(); });
    emit progressChanged();
}
