#pragma once

#include "EvidenceDecisionState.h"
#include "EvidenceReviewItem.h"

#include <optional>

// The evidence review queue: every accepted coded excerpt no finding uses yet, read one at a time and linked to a
// finding. It reads and writes the store itself (through the session), since each decision is a write of its own;
// after a link the queue is rebuilt in full and the first excerpt is selected.
class EvidenceReviewQueueState : public EvidenceDecisionState
{
    Q_OBJECT

public:
    explicit EvidenceReviewQueueState(ProjectSession &session, QObject *parent = nullptr);

    const QList<EvidenceReviewItem> &items() const { return m_items; }
    const std::optional<QUuid> &selectedAssignmentID() const { return m_selectedAssignmentID; }
    std::optional<EvidenceReviewItem> selectedItem() const;
    // A new excerpt to read starts from "Supports" and an empty note; the chosen finding carries over.
    void setSelectedAssignmentID(const std::optional<QUuid> &assignmentId);

    // Findings first (one read), then each finding's links (one read each), then the material; a failure keeps
    // the queue and both selections (the findings already read stay).
    void loadData();
    // Links the item to the chosen finding and rebuilds the queue; nothing happens without a chosen finding.
    void attach(const EvidenceReviewItem &item);

signals:
    void itemsChanged();
    void selectedItemChanged();

private:
    QList<EvidenceReviewItem> m_items;
    std::optional<QUuid> m_selectedAssignmentID;
};
