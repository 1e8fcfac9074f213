/*
 * Looks up the project state held in memory: a recording by its identifier, and the live status
 * that stands in for its stored one.
 */
#include "ProjectOverview.h"

ProjectOverview::ProjectOverview(QObject *parent)
    : QObject(parent)
    , m_projectTitle(untitledProjectTitle())
{ }

std::optional<Recording> ProjectOverview::recording(const QUuid &id) const
{
    for (const Recording &candidate : m_recordings) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

std::optional<RecordingStatusOverride> ProjectOverview::statusOverride(const Recording &recording) const
{
    // Progress is looked up first, so a running recording that is also in the orphaned set shows
    // its progress.
    if (const auto progress = m_activeProgress.constFind(recording.id); progress != m_activeProgress.constEnd())
        return *progress;
    if (m_orphanedIDs.contains(recording.id))
        return RecordingStatusOverride::interrupted();
    return std::nullopt;
}

QString ProjectOverview::untitledProjectTitle()
{
    return tr("Untitled Project");
}
