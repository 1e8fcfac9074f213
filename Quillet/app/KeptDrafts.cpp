#include "KeptDrafts.h"

KeptDraftsHolder::KeptDraftsHolder(ProjectSession &session, const QString &name)
    : QObject(&session)
    , m_session(session)
{
    setObjectName(name);
    // A store that fails outright keeps the edits as one that refuses them does.
    const auto tryStoreAll = [this] {
        try {
            return storeAll();
        } catch (const std::exception &) {
            return false;
        }
    };
    session.addPendingWriting(this, tryStoreAll);
    // The last chance, with nothing left to show a failure on: the window is closing the project.
    connect(&session, &ProjectSession::closing, this, tryStoreAll);
}

KeptDraftsHolder *KeptDraftsHolder::find(ProjectSession &session, const QString &name)
{
    return session.findChild<KeptDraftsHolder *>(name, Qt::FindDirectChildrenOnly);
}
