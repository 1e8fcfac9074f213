#pragma once

#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>

// A destination of the project window: one recording, or one of eleven screens. The sidebar selects it,
// the project window keeps it, the router builds its screen.
class ProjectSidebarItem
{
public:
    enum class Kind {
        researchHome = 1,
        recording,
        interviewProfiles,
        caseComparison,
        researchMemos,
        researchQuestions,
        codebook,
        findings,
        browseByCode,
        semanticSearch,
        exports,
        privacyDashboard,
    };

    static ProjectSidebarItem researchHome() { return ProjectSidebarItem(Kind::researchHome); }
    static ProjectSidebarItem recording(const QUuid &recordingId)
    {
        return ProjectSidebarItem(Kind::recording, recordingId);
    }
    static ProjectSidebarItem interviewProfiles() { return ProjectSidebarItem(Kind::interviewProfiles); }
    static ProjectSidebarItem caseComparison() { return ProjectSidebarItem(Kind::caseComparison); }
    static ProjectSidebarItem researchMemos() { return ProjectSidebarItem(Kind::researchMemos); }
    static ProjectSidebarItem researchQuestions() { return ProjectSidebarItem(Kind::researchQuestions); }
    static ProjectSidebarItem codebook() { return ProjectSidebarItem(Kind::codebook); }
    static ProjectSidebarItem findings() { return ProjectSidebarItem(Kind::findings); }
    static ProjectSidebarItem browseByCode() { return ProjectSidebarItem(Kind::browseByCode); }
    static ProjectSidebarItem semanticSearch() { return ProjectSidebarItem(Kind::semanticSearch); }
    static ProjectSidebarItem exports() { return ProjectSidebarItem(Kind::exports); }
    static ProjectSidebarItem privacyDashboard() { return ProjectSidebarItem(Kind::privacyDashboard); }
    // Every destination that is not a recording, in the order of the kinds.
    static QList<ProjectSidebarItem> screens();

    Kind kind() const { return m_kind; }
    // The recording's identifier; null for every other destination.
    QUuid recordingId() const { return m_recordingId; }
    bool isRecording() const { return m_kind == Kind::recording; }
    // The position used for hashing: 0 for Research Home, 1 for a recording, and so on.
    int hashIndex() const { return int(m_kind) - 1; }
    bool operator==(const ProjectSidebarItem &) const = default;

private:
    explicit ProjectSidebarItem(Kind kind, const QUuid &recordingId = {})
        : m_kind(kind)
        , m_recordingId(recordingId)
    { }

    Kind m_kind;
    QUuid m_recordingId;
};

// Equal items hash equally: the index, then the recording's identifier for a recording.
size_t qHash(const ProjectSidebarItem &item, size_t seed = 0);

template<> struct std::hash<ProjectSidebarItem>
{
    size_t operator()(const ProjectSidebarItem &item) const noexcept { return qHash(item); }
};
