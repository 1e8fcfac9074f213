#include "AttachEvidenceState.h"

#include "EvidenceSources.h"

#include "app/ProjectSession.h"

AttachEvidenceState::AttachEvidenceState(ProjectSession &session, const QUuid &assignmentId, QObject *parent)
    : EvidenceDecisionState(session, parent)
    , m_assignmentId(assignmentId)
{ }

void AttachEvidenceState::loadData()
{
    ProjectSession *store = session();
    if (!store)
        return;
    try {
        const QList<Finding> findings = store->fetchAllFindings();
        QSet<QUuid> linked;
        for (const Finding &finding : findings)
            for (const FindingEvidence &link : store->fetchEvidence(finding.id))
                if (link.assignmentId == m_assignmentId)
                    linked.insert(finding.id);
        EvidenceSources sources;
        if (const std::optional<CodeAssignment> assignment = store->fetchCodeAssignment(m_assignmentId)) {
            sources.setAssignments({ *assignment });
            if (const std::optional<Segment> segment = store->fetchSegment(assignment->segmentId)) {
                sources.setSegments({ *segment });
                if (const std::optional<Recording> recording = store->fetchRecording(segment->recordingId))
                    sources.setRecordings({ *recording });
                if (segment->speakerId)
                    if (const std::optional<Speaker> speaker = store->fetchSpeaker(*segment->speakerId))
                        sources.setSpeakers({ *speaker });
                if (const std::optional<InterviewProfile> profile = store->fetchInterviewProfile(segment->recordingId))
                    sources.setProfiles({ *profile });
            }
            if (const std::optional<Code> code = store->fetchCode(assignment->codeId))
                sources.setCodes({ *code });
        }
        m_linkedFindingIds = linked;
        m_item = sources.reviewItem(m_assignmentId);
        setFindings(findings);
    } catch (const std::exception &error) {
        failLoad(error);
        return;
    }
    emit itemChanged();
}

bool AttachEvidenceState::attach()
{
    if (!m_item || !selectedFindingID())
        return false;
    return link(m_assignmentId);
}
