#pragma once

#include "EvidenceDecisionState.h"
#include "EvidenceReviewItem.h"
#include "LongRowsModel.h"

#include "app/LatestRead.h"

#include <optional>

class ProjectChanges;

// The evidence review queue: every accepted coded excerpt no finding uses yet, read one at a time and linked to a
// finding. The queue and the findings are read on the job runner, in one read of the excerpts no link cites (with
// their lines, never their word timings); a link the queue makes takes its excerpt out of the list in place, and
// what other writers change is read again as it is announced. It keeps nothing once the sheet has gone.
class EvidenceReviewQueueState : public EvidenceDecisionState
{
    Q_OBJECT

public:
    explicit EvidenceReviewQueueState(ProjectSession &session, QObject *parent = nullptr);

    // The queue in display order, as the list shows it.
    LongRowsModel<EvidenceReviewItem> &itemsModel() const { return *m_items; }
    const QList<EvidenceReviewItem> &items() const { return m_items->rows(); }
    // A read of the queue is under way.
    bool isLoading() const { return m_read.isRunning(); }
    // A read has brought the queue and the findings: until then neither count is known.
    bool hasLoaded() const { return m_hasLoaded; }
    const std::optional<QUuid> &selectedAssignmentID() const { return m_selectedAssignmentID; }
    std::optional<EvidenceReviewItem> selectedItem() const;
    // A new excerpt to read starts from "Supports" and an empty note; the chosen finding carries over.
    void setSelectedAssignmentID(const std::optional<QUuid> &assignmentId);

    // Reads the findings and the queue on the job runner. A failure shows under "Couldn't Read Evidence" and keeps
    // the findings, the queue and both selections as they were.
    void loadData();
    // Links the item to the chosen finding; it leaves the queue (also when it was linked already) and the reading
    // moves to the first excerpt. Nothing happens without a chosen finding; a refused link keeps everything.
    void attach(const EvidenceReviewItem &item);

signals:
    void itemsChanged();
    void selectedItemChanged();

private:
    struct Read;

    void startRead(bool reportsFailure);
    void deliver(const Read &read);
    void applyChanges(const ProjectChanges &changes);
    // The selection stays while its excerpt is listed; otherwise the first excerpt is read.
    void keepOrMoveSelection();

    LongRowsModel<EvidenceReviewItem> *m_items;
    LatestRead m_read;
    // A read whose failure the researcher must hear of is pending (a later quiet read takes its place).
    bool m_readReportsFailure = false;
    bool m_hasLoaded = false;
    std::optional<QUuid> m_selectedAssignmentID;
};
