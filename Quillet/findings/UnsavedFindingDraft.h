#pragma once

#include "FindingDraft.h"

#include <QObject>

#include <optional>

class ProjectSession;

// A finding draft whose save was refused while its screen went away. It is not dropped: it waits on the session
// for the next findings screen, which takes it back into its editor (showing it unsaved and saving it again);
// should the project close first, it is tried once more then.
class UnsavedFindingDraft : public QObject
{
    Q_OBJECT

public:
    // Keeps the draft on the session, replacing one kept earlier.
    static void keep(ProjectSession &session, const FindingDraft &draft);
    // The kept draft, now the caller's; none when nothing waits.
    static std::optional<FindingDraft> take(ProjectSession &session);

private:
    UnsavedFindingDraft(ProjectSession &session, const FindingDraft &draft);
    void storeOnClosing();

    ProjectSession &m_session;
    FindingDraft m_draft;
};
