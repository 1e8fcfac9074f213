#include "UnsavedFindingDraft.h"

#include "app/ProjectSession.h"

namespace {

const QString objectNameOfDraft = QStringLiteral("unsavedFindingDraft");

UnsavedFindingDraft *keptDraft(ProjectSession &session)
{
    return session.findChild<UnsavedFindingDraft *>(objectNameOfDraft, Qt::FindDirectChildrenOnly);
}

} // namespace

UnsavedFindingDraft::UnsavedFindingDraft(ProjectSession &session, const FindingDraft &draft)
    : QObject(&session)
    , m_session(session)
    , m_draft(draft)
{
    setObjectName(objectNameOfDraft);
    connect(&session, &ProjectSession::closing, this, &UnsavedFindingDraft::storeOnClosing);
}

void UnsavedFindingDraft::keep(ProjectSession &session, const FindingDraft &draft)
{
    delete keptDraft(session);
    new UnsavedFindingDraft(session, draft);
}

std::optional<FindingDraft> UnsavedFindingDraft::take(ProjectSession &session)
{
    UnsavedFindingDraft *kept = keptDraft(session);
    if (!kept)
        return std::nullopt;
    const FindingDraft draft = kept->m_draft;
    delete kept;
    return draft;
}

void UnsavedFindingDraft::storeOnClosing()
{
    // The last chance before the project closes; a finding deleted meanwhile needs nothing.
    try {
        for (Finding finding : m_session.fetchAllFindings()) {
            if (finding.id != m_draft.id)
                continue;
            finding.title = m_draft.title;
            finding.claim = m_draft.claim;
            finding.researchQuestionId = m_draft.researchQuestionID;
            finding.status = m_draft.status;
            finding.updatedAt = QDateTime::currentDateTimeUtc();
            m_session.updateFinding(finding);
        }
    } catch (const std::exception &) {
        // Nothing is left to show the failure on: the window is closing the project.
    }
}
