#pragma once

#include "FindingDraft.h"

#include <QObject>

#include <QList>

class ProjectSession;

// Finding drafts whose saves were refused while their screen went away. They are not dropped: they wait on the
// session for the next findings screen, which takes them back (showing each unsaved on its finding and saving it
// again); should the project close first, they are tried once more then.
class UnsavedFindingDraft : public QObject
{
    Q_OBJECT

public:
    // Keeps the draft on the session, replacing one kept earlier for the same finding.
    static void keep(ProjectSession &session, const FindingDraft &draft);
    // The kept drafts, now the caller's; empty when nothing waits.
    static QList<FindingDraft> take(ProjectSession &session);

private:
    explicit UnsavedFindingDraft(ProjectSession &session);
    // Tries every kept draft; true when none is left.
    bool storeAll();

    ProjectSession &m_session;
    QList<FindingDraft> m_drafts;
};
