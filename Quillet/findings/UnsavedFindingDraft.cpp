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
    session.addPendingWriting(this, [this] { return storeAll(); });
    // The last chance: nothing is left to show a failure on once the window is closing the project.
    connect(&session, &ProjectSession::closing, this, &UnsavedFindingDraft::storeAll);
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

bool UnsavedFindingDraft::storeAll()
{
    // A finding deleted meanwhile needs nothing. Each finding is read in its write's own transaction, not on the
    // window's thread beforehand; what the store still refuses stays kept.
    m_drafts.removeIf([this](const FindingDraft &draft) {
        try {
            m_session.updateFinding(draft.id, [&](Finding &finding) { draft.applyTo(finding); });
            return true;
        } catch (const std::exception &) {
            return false;
        }
    });
    return m_drafts.isEmpty();
}
