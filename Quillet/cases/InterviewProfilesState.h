#pragma once

#include "InterviewCaseRow.h"
#include "InterviewProfileEditorState.h"

#include "app/KeptDrafts.h"
#include "app/LatestRead.h"

#include <BrevaneData/ChangeSet.h>

#include <QHash>
#include <QObject>
#include <QSet>

class Navigator;
class ProjectChanges;

// The interview profiles screen without its widgets: every interview with its case profile, the selected one's
// case file, and the one write of profiles. Interviews and profiles are read on the job runner; a change made
// elsewhere reads again only the interviews or profiles it touched. A save puts the saved profile into the
// screen's map instead of reading again. Edits still pending are saved when the selection moves, when the screen
// goes and before the project closes or the application quits; every failure is reported in the project window,
// once for the same case file refused for the same reason. A case file the store refuses as the selection moves or
// the screen goes is kept on the session and comes back, unsaved, with its interview.
class InterviewProfilesState : public QObject
{
    Q_OBJECT

public:
    InterviewProfilesState(Navigator &window, std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                           QObject *parent = nullptr);
    // Saves what the case file holds; what the store still refuses is kept for the next visit.
    ~InterviewProfilesState() override;

    // Each time the screen comes on screen: reads everything, then shows the selected interview's stored case file.
    void appear();
    // Reads the recordings, then the profiles, off the GUI thread; selects the first interview when nothing is
    // selected yet. rowsChanged() follows once they are in.
    void load();
    // Until the first load is in there is nothing to show, not even an empty state.
    bool hasLoaded() const { return m_hasLoaded; }
    const QList<Recording> &recordings() const { return m_recordings; }
    const QHash<QUuid, InterviewProfile> &profiles() const { return m_profiles; }
    QList<InterviewCaseRow> rows() const;

    const std::optional<QUuid> &selectedRecordingID() const { return m_selectedRecordingID; }
    std::optional<Recording> selectedRecording() const;
    void select(const std::optional<QUuid> &recordingId);

    InterviewProfileEditorState &editor() { return m_editor; }
    // Writes one profile; false (after reporting it) when the store refused.
    bool saveProfile(const InterviewProfile &profile);
    // Saves the case file's pending draft now, and those kept from refused saves; false when some save failed.
    bool savePendingEdits();
    void openRecording(const QUuid &recordingId);

signals:
    void rowsChanged();
    void selectionChanged();

private:
    // What one read asks for and what it found; a read that throws stops there, keeping what came before it.
    struct Reading
    {
        bool recordings = false;
        // Every profile, or those of the recordings named.
        bool allProfiles = false;
        QSet<QUuid> profilesOf;
        std::optional<QList<Recording>> readRecordings;
        std::optional<QList<InterviewProfile>> readProfiles;
        QString error;
    };

    void read(const Reading &request);
    void deliver(const Reading &reading);
    void follow(const ProjectChanges &changes);
    void readChanges();
    void showSelected();
    // Keeps the case file's draft the store refused on the session, leaving the editor with nothing pending.
    void keepUnsavedDraft();

    Navigator &m_window;
    InterviewProfileEditorState m_editor;
    QList<Recording> m_recordings;
    QHash<QUuid, InterviewProfile> m_profiles;
    std::optional<QUuid> m_selectedRecordingID;
    LatestRead m_read;
    // Other writers' changes heard while a read was on its way: read once it is in.
    ChangeSet m_unread;
    // Profiles saved while a read was on its way, which that read may have missed.
    QHash<QUuid, InterviewProfile> m_savedDuringRead;
    // Case files the store refused as the researcher moved on or the screen went, with what was told of their
    // refusals; the session's, none once it has closed.
    using Kept = KeptDrafts<ProfileDraft>;
    Kept *m_kept;
    bool m_hasLoaded = false;
    // Set once the project has closed under the screen (its window goes a moment later): nothing is written then.
    bool m_isProjectClosed = false;
};
