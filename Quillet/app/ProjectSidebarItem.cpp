/*
 * Lists the fixed destinations and hashes items for use as keys in Qt and standard containers.
 */
#include "ProjectSidebarItem.h"

#include <QHashFunctions>
#include <QList>

QList<ProjectSidebarItem> ProjectSidebarItem::screens()
{
    return { researchHome(), interviewProfiles(), caseComparison(), researchMemos(), researchQuestions(), codebook(),
             findings(),     browseByCode(),      semanticSearch(), exports(),       privacyDashboard() };
}

size_t qHash(const ProjectSidebarItem &item, size_t seed)
{
    // Recordings all share index 1, so the identifier is mixed in to spread them.
    if (item.isRecording())
        return qHashMulti(seed, item.hashIndex(), item.recordingId());
    return qHashMulti(seed, item.hashIndex());
}
