/*
 * Looks up and adds the session's holders of kept writing by kind, in a list the session owns.
 */
#include "KeptDrafts.h"

KeptDraftsHolder::KeptDraftsHolder(ProjectSession &session, QString kind)
    : m_session(session)
    , m_kind(std::move(kind))
{ }

KeptDraftsHolder *KeptDraftsHolder::find(ProjectSession &session, const QString &kind)
{
    for (const std::unique_ptr<KeptDraftsHolder> &kept : session.m_keptDrafts) {
        if (kept->kind() == kind)
            return kept.get();
    }
    return nullptr;
}

KeptDraftsHolder &KeptDraftsHolder::adopt(ProjectSession &session, std::unique_ptr<KeptDraftsHolder> made)
{
    // No check for an existing holder: call find() first.
    session.m_keptDrafts.push_back(std::move(made));
    return *session.m_keptDrafts.back();
}
