#include "KeptDrafts.h"

KeptDraftsHolder::KeptDraftsHolder(ProjectSession &session, const QString &name)
    : QObject(&session)
    , m_session(session)
{
    setObjectName(name);
    connect(&session, &ProjectSession::closing, this, [this] {
        // Nothing is left to show a failure on: the window is closing the project.
        try {
            storeOnClosing();
        } catch (const std::exception &) { }
    });
}

KeptDraftsHolder *KeptDraftsHolder::find(ProjectSession &session, const QString &name)
{
    return session.findChild<KeptDraftsHolder *>(name, Qt::FindDirectChildrenOnly);
}
