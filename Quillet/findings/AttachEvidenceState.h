#pragma once

#include "EvidenceDecisionState.h"
#include "EvidenceReviewItem.h"

#include "app/LatestRead.h"

#include <optional>

// Attaching one chosen coded excerpt (an accepted code assignment, picked on another screen such as the transcript
// editor) to a finding: the excerpt resolved for reading, the project's findings to choose from, role and note.
class AttachEvidenceState : public EvidenceDecisionState
{
    Q_OBJECT

public:
    AttachEvidenceState(ProjectSession &session, const QUuid &assignmentId, QObject *parent = nullptr);

    const QUuid &assignmentId() const { return m_assignmentId; }
    // None until loaded, or when the excerpt's segment, recording or code is gone.
    const std::optional<EvidenceReviewItem> &item() const { return m_item; }
    // Findings that already cite this excerpt: attaching to them again changes nothing.
    bool isLinkedTo(const QUuid &findingId) const { return m_linkedFindingIds.contains(findingId); }

    // Reads the excerpt, the findings and which of them cite it, on the job runner; a failure changes nothing.
    void loadData();
    bool isLoading() const { return m_read.isRunning(); }
    // True once the link is stored (or already existed); the sheet then closes.
    bool attach();

signals:
    void itemChanged();

private:
    struct Read;

    void deliver(const Read &read);

    QUuid m_assignmentId;
    LatestRead m_read;
    std::optional<EvidenceReviewItem> m_item;
    QSet<QUuid> m_linkedFindingIds;
};
