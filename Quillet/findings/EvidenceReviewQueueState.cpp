#include "EvidenceReviewQueueState.h"

#include "EvidenceSources.h"

#include "app/ProjectSession.h"

EvidenceReviewQueueState::EvidenceReviewQueueState(ProjectSession &session, QObject *parent)
    : EvidenceDecisionState(session, parent)
{ }

std::optional<EvidenceReviewItem> EvidenceReviewQueueState::selectedItem() const
{
    if (!m_selectedAssignmentID)
        return std::nullopt;
    for (const EvidenceReviewItem &item : m_items)
        if (item.id() == *m_selectedAssignmentID)
            return item;
    return std::nullopt;
}

void EvidenceReviewQueueState::setSelectedAssignmentID(const std::optional<QUuid> &assignmentId)
{
    if (assignmentId == m_selectedAssignmentID)
        return;
    m_selectedAssignmentID = assignmentId;
    resetReading();
    emit selectedItemChanged();
}

void EvidenceReviewQueueState::loadData()
{
    ProjectSession *store = session();
    if (!store)
        return;
    QList<EvidenceReviewItem> items;
    try {
        const QList<Finding> findings = store->fetchAllFindings();
        setFindings(findings);
        QSet<QUuid> linked;
        for (const Finding &finding : findings)
            for (const FindingEvidence &link : store->fetchEvidence(finding.id))
                linked.insert(link.assignmentId);
        EvidenceSources sources;
        sources.setSegments(store->fetchAllSegments());
        sources.setRecordings(store->fetchAllRecordings());
        sources.setSpeakers(store->fetchAllSpeakers());
        sources.setCodes(store->fetchAllCodes());
        sources.setProfiles(store->fetchAllInterviewProfiles());
        sources.setAssignments(store->fetchAllCodeAssignments());
        items = sources.reviewItems(linked);
    } catch (const std::exception &error) {
        failLoad(error);
        return;
    }
    m_items = std::move(items);
    emit itemsChanged();
    const bool keeps = m_selectedAssignmentID && selectedItem().has_value();
    if (!keeps)
        setSelectedAssignmentID(m_items.isEmpty() ? std::nullopt : std::optional<QUuid>(m_items.first().id()));
    else
        emit selectedItemChanged();
}

void EvidenceReviewQueueState::attach(const EvidenceReviewItem &item)
{
    if (!selectedFindingID())
        return;
    if (link(item.id()))
        loadData();
}
