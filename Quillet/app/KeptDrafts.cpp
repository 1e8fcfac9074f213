#include "KeptDrafts.h"

KeptDraftsHolder::KeptDraftsHolder(ProjectSession &session, const QString &name)
    : QObject(&session)
    , m_session(session)
{
    setObjectName(name);
    session.addPendingWriting(this, [this] {
        try {
            return storeAll();
        } catch (const std::exception &) {
            return false;
        }
    });
    connect(&session, &ProjectSession::closing, this, [this] {
        // Nothing is left to show a failure on: the window is closing the project.
        try {
            storeAll();
        } catch (const std::exception &) { }
    });
}

KeptDraftsHolder *KeptDraftsHolder::find(ProjectSession &session, const QString &name)
{
    return session.findChild<KeptDraftsHolder *>(name, Qt::FindDirectChildrenOnly);
}
