#pragma once

#include "InterviewCaseRow.h"
#include "InterviewProfileEditorState.h"

#include <QHash>
#include <QObject>

class Navigator;

// The interview profiles screen without its widgets: every interview with its case profile, the selected one's
// case file, and the one write of profiles. A save puts the saved profile into the screen's map instead of reading
// again. Edits still pending are saved when the selection moves, when the screen goes and before the project
// closes or the application quits; every failure is reported in the project window.
class InterviewProfilesState : public QObject
{
    Q_OBJECT

public:
    InterviewProfilesState(Navigator &window,
                           std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                           QObject *parent = nullptr);

    // Each time the screen comes on screen: reads everything and shows the selected interview's stored case file.
    void appear();
    // Reads the recordings, then the profiles; selects the first interview when nothing is selected yet.
    void load();
    const QList<Recording> &recordings() const { return m_recordings; }
    const QHash<QUuid, InterviewProfile> &profiles() const { return m_profiles; }
    QList<InterviewCaseRow> rows() const;

    const std::optional<QUuid> &selectedRecordingID() const { return m_selectedRecordingID; }
    std::optional<Recording> selectedRecording() const;
    void select(const std::optional<QUuid> &recordingId);

    InterviewProfileEditorState &editor() { return m_editor; }
    // Writes one profile; false (after reporting it) when the store refused.
    bool saveProfile(const InterviewProfile &profile);
    // Saves the case file's pending draft now; false when that failed.
    bool savePendingEdits();
    void openRecording(const QUuid &recordingId);

signals:
    void rowsChanged();
    void selectionChanged();

private:
    void showSelected();

    Navigator &m_window;
    InterviewProfileEditorState m_editor;
    QList<Recording> m_recordings;
    QHash<QUuid, InterviewProfile> m_profiles;
    std::optional<QUuid> m_selectedRecordingID;
    // Set once the project has closed under the screen (its window goes a moment later): nothing is written then.
    bool m_isProjectClosed = false;
};
