#include "InterviewProfilesState.h"

#include "app/ProjectSession.h"
#include "app/Navigator.h"

#include <QCoreApplication>

InterviewProfilesState::InterviewProfilesState(Navigator &window, std::unique_ptr<AutosaveTimer> timer,
                                               QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_editor([this](const InterviewProfile &profile) { return saveProfile(profile); }, std::move(timer))
{
    m_window.addPendingEditsSaver(this, [this] { return savePendingEdits(); });
    // The window has already saved (or reported) the pending edits before the project closed.
    connect(&m_window.session(), &QObject::destroyed, this, [this] { m_isProjectClosed = true; });
    connect(&m_window, &QObject::destroyed, this, [this] { m_isProjectClosed = true; });
    // Interviews imported, renamed or deleted elsewhere; profiles are written only here.
    connect(&m_window.session(), &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (!changes.touches(StoreTable::recording))
            return;
        const std::optional<QUuid> shown
            = m_editor.recording() ? std::optional(m_editor.recording()->id) : std::nullopt;
        load();
        if (shown != m_selectedRecordingID || !selectedRecording())
            showSelected();
        else
            m_editor.updateRecording(*selectedRecording());
    });
}

void InterviewProfilesState::appear()
{
    load();
    showSelected();
}

void InterviewProfilesState::load()
{
    const ProjectSession &session = m_window.session();
    try {
        m_recordings = session.fetchAllRecordings();
        emit rowsChanged();
        QHash<QUuid, InterviewProfile> profiles;
        for (const InterviewProfile &profile : session.fetchAllInterviewProfiles())
            profiles.insert(profile.recordingId, profile);
        m_profiles = profiles;
    } catch (const std::exception &error) {
        emit rowsChanged();
        m_window.presentError(QCoreApplication::translate("InterviewProfiles", "Couldn't Read Interview Profiles"),
                              QString::fromUtf8(error.what()));
        return;
    }
    emit rowsChanged();
    if (!m_selectedRecordingID && !m_recordings.isEmpty()) {
        m_selectedRecordingID = m_recordings.first().id;
        emit selectionChanged();
    }
}

QList<InterviewCaseRow> InterviewProfilesState::rows() const
{
    QList<InterviewCaseRow> rows;
    rows.reserve(m_recordings.size());
    for (const Recording &recording : m_recordings) {
        const auto profile = m_profiles.constFind(recording.id);
        rows.append({ recording, profile == m_profiles.constEnd() ? std::nullopt : std::optional(*profile) });
    }
    return rows;
}

std::optional<Recording> InterviewProfilesState::selectedRecording() const
{
    if (!m_selectedRecordingID)
        return std::nullopt;
    for (const Recording &recording : m_recordings) {
        if (recording.id == *m_selectedRecordingID)
            return recording;
    }
    return std::nullopt;
}

void InterviewProfilesState::select(const std::optional<QUuid> &recordingId)
{
    if (recordingId == m_selectedRecordingID)
        return;
    m_selectedRecordingID = recordingId;
    showSelected();
    emit selectionChanged();
}

void InterviewProfilesState::showSelected()
{
    if (const std::optional<Recording> recording = selectedRecording()) {
        const auto profile = m_profiles.constFind(recording->id);
        m_editor.show(*recording, profile == m_profiles.constEnd() ? std::nullopt : std::optional(*profile));
    } else {
        // Nothing shown any more: what was typed for the last interview still goes to that interview.
        m_editor.flush();
    }
}

bool InterviewProfilesState::saveProfile(const InterviewProfile &profile)
{
    if (m_isProjectClosed)
        return false;
    try {
        m_window.session().saveInterviewProfile(profile);
    } catch (const std::exception &error) {
        m_window.presentError(QCoreApplication::translate("InterviewProfiles", "Couldn't Save Interview Profile"),
                              QString::fromUtf8(error.what()));
        return false;
    }
    m_profiles.insert(profile.recordingId, profile);
    emit rowsChanged();
    return true;
}

bool InterviewProfilesState::savePendingEdits()
{
    if (m_isProjectClosed)
        return true;
    return m_editor.flush();
}

void InterviewProfilesState::openRecording(const QUuid &recordingId)
{
    m_window.openRecording(recordingId);
}
