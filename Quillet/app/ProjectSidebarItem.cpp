#include "ProjectSidebarItem.h"

#include <QCoreApplication>
#include <QHashFunctions>

QList<ProjectSidebarItem> ProjectSidebarItem::screens()
{
    return {researchHome(),      interviewProfiles(), caseComparison(), researchMemos(),
            researchQuestions(), codebook(),          findings(),       browseByCode(),
            semanticSearch(),    exports(),           privacyDashboard()};
}

QString ProjectSidebarItem::screenTitle() const
{
    switch (m_kind) {
    case Kind::researchHome:
        return QCoreApplication::translate("ProjectSidebarItem", "Research Home");
    case Kind::recording:
        return {};
    case Kind::interviewProfiles:
        return QCoreApplication::translate("ProjectSidebarItem", "Interview Profiles");
    case Kind::caseComparison:
        return QCoreApplication::translate("ProjectSidebarItem", "Case Comparison");
    case Kind::researchMemos:
        return QCoreApplication::translate("ProjectSidebarItem", "Research Memos");
    case Kind::researchQuestions:
        return QCoreApplication::translate("ProjectSidebarItem", "Research Questions");
    case Kind::codebook:
        return QCoreApplication::translate("ProjectSidebarItem", "Codebook");
    case Kind::findings:
        return QCoreApplication::translate("ProjectSidebarItem", "Findings");
    case Kind::browseByCode:
        return QCoreApplication::translate("ProjectSidebarItem", "Browse by Code");
    case Kind::semanticSearch:
        return QCoreApplication::translate("ProjectSidebarItem", "Semantic Search");
    case Kind::exports:
        return QCoreApplication::translate("ProjectSidebarItem", "Exports");
    case Kind::privacyDashboard:
        return QCoreApplication::translate("ProjectSidebarItem", "Privacy");
    }
    return {};
}

size_t qHash(const ProjectSidebarItem &item, size_t seed)
{
    if (item.isRecording())
        return qHashMulti(seed, item.hashIndex(), item.recordingId());
    return qHashMulti(seed, item.hashIndex());
}
