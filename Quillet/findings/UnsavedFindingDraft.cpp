#include "UnsavedFindingDraft.h"

#include "app/ProjectSession.h"

namespace {

const QString objectNameOfDraft = QStringLiteral("unsavedFindingDraft");

UnsavedFindingDraft *keptDraft(ProjectSession &session)
{
    return session.findChild<UnsavedFindingDraft *>(objectNameOfDraft, Qt::FindDirectChildrenOnly);
}

} // namespace

UnsavedFindingDraft::UnsavedFindingDraft(ProjectSession &session)
    : QObject(&session)
    , m_session(session)
{
    setObjectName(objectNameOfDraft);
    connect(&session, &ProjectSession::closing, this, &UnsavedFindingDraft::storeOnClosing);
}

void UnsavedFindingDraft::keep(ProjectSession &session, const FindingDraft &draft)
{
    UnsavedFindingDraft *kept = keptDraft(session);
    if (!kept)
        kept = new UnsavedFindingDraft(session);
    kept->m_drafts.removeIf([&](const FindingDraft &earlier) { return earlier.id == draft.id; });
    kept->m_drafts.append(draft);
}

QList<FindingDraft> UnsavedFindingDraft::take(ProjectSession &session)
{
    UnsavedFindingDraft *kept = keptDraft(session);
    if (!kept)
        return {};
    const QList<FindingDraft> drafts = kept->m_drafts;
    delete kept;
    return drafts;
}

void UnsavedFindingDraft::storeOnClosing()
{
    // The last chance before the project closes; a finding deleted meanwhile needs nothing. Each finding is read in
    // its write's own transaction, not on the window's thread beforehand.
    try {
        for (const FindingDraft &draft : std::as_const(m_drafts)) {
            m_session.updateFinding(draft.id, [&](Finding &finding) {
                finding.title = draft.title;
                finding.claim = draft.claim;
                finding.researchQuestionId = draft.researchQuestionID;
                finding.status = draft.status;
                finding.updatedAt = QDateTime::currentDateTimeUtc();
            });
        }
    } catch (const std::exception &) {
        // Nothing is left to show the failure on: the window is closing the project.
    }
}
