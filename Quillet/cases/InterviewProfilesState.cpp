#include "InterviewProfilesState.h"

#include "app/Navigator.h"
#include "app/ProjectSession.h"

#include <QCoreApplication>

InterviewProfilesState::InterviewProfilesState(Navigator &window, std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_editor([this](const InterviewProfile &profile) { return saveProfile(profile); }, std::move(timer))
{
    // Before the project closes: a refusal reported now holds the close back once, so that its alert can be read;
    // one the researcher was told of already holds nothing back.
    m_window.addPendingEditsSaver(this, [this] {
        const int reported = m_refusalsReported;
        return savePendingEdits() || m_refusalsReported == reported;
    });
    // Writing the store keeps refusing is the researcher's to keep the project open for, or let go.
    m_window.session().addPendingWriting(this, [this] { return savePendingEdits(); });
    // The window has already saved (or reported) the pending edits before the project closed.
    connect(&m_window.session(), &QObject::destroyed, this, [this] { m_isProjectClosed = true; });
    connect(&m_window, &QObject::destroyed, this, [this] { m_isProjectClosed = true; });
    // Interviews imported, renamed or deleted elsewhere, and the profiles that went with them.
    connect(&m_window.session(), &ProjectSession::changed, this, &InterviewProfilesState::follow);
}

void InterviewProfilesState::appear()
{
    load();
}

void InterviewProfilesState::load()
{
    // A full read takes in whatever changed before it.
    m_unread = ChangeSet();
    Reading everything;
    everything.recordings = true;
    everything.allProfiles = true;
    read(everything);
}

void InterviewProfilesState::read(const Reading &request)
{
    m_savedDuringRead.clear();
    m_read.start(
        m_window.session(), this,
        [request](const BrevaneDatabase &store) {
            Reading found = request;
            try {
                if (found.recordings)
                    found.readRecordings = store.fetchAllRecordings();
                if (found.allProfiles)
                    found.readProfiles = store.fetchAllInterviewProfiles();
                else if (!found.profilesOf.isEmpty())
                    found.readProfiles = store.fetchInterviewProfiles(found.profilesOf);
            } catch (const std::exception &error) {
                found.error = QString::fromUtf8(error.what());
            }
            return found;
        },
        [this](const Reading &found) { deliver(found); },
        [this](const QString &message) {
            m_hasLoaded = true;
            emit rowsChanged();
            m_window.presentError(QCoreApplication::translate("InterviewProfiles", "Couldn't Read Interview Profiles"),
                                  message);
        });
}

void InterviewProfilesState::deliver(const Reading &reading)
{
    m_hasLoaded = true;
    if (reading.readRecordings)
        m_recordings = *reading.readRecordings;
    if (reading.readProfiles) {
        if (reading.allProfiles) {
            m_profiles.clear();
        } else {
            for (const QUuid &recordingId : reading.profilesOf)
                m_profiles.remove(recordingId);
        }
        for (const InterviewProfile &profile : *reading.readProfiles)
            m_profiles.insert(profile.recordingId, profile);
        // A save the read may have missed is what the store holds now.
        for (const InterviewProfile &saved : std::as_const(m_savedDuringRead))
            m_profiles.insert(saved.recordingId, saved);
    }
    m_savedDuringRead.clear();
    emit rowsChanged();

    const std::optional<QUuid> shown = m_editor.recording() ? std::optional(m_editor.recording()->id) : std::nullopt;
    if (!reading.error.isEmpty()) {
        m_window.presentError(QCoreApplication::translate("InterviewProfiles", "Couldn't Read Interview Profiles"),
                              reading.error);
    } else if (!m_selectedRecordingID && !m_recordings.isEmpty()) {
        m_selectedRecordingID = m_recordings.first().id;
        emit selectionChanged();
    }
    // The case file follows the selection; the interview it shows keeps what is typed and takes a new name.
    if (shown != m_selectedRecordingID || !selectedRecording())
        showSelected();
    else
        m_editor.updateRecording(*selectedRecording());

    if (!m_unread.isEmpty())
        readChanges();
}

void InterviewProfilesState::follow(const ProjectChanges &changes)
{
    // This screen's own saves are in its map already.
    m_unread.merge(changes.excluding(this));
    if (!m_read.isRunning())
        readChanges();
}

void InterviewProfilesState::readChanges()
{
    Reading reading;
    reading.recordings = m_unread.touches(StoreTable::recording);
    reading.profilesOf = m_unread.ids(StoreTable::interviewProfile);
    m_unread = ChangeSet();
    if (reading.recordings || !reading.profilesOf.isEmpty())
        read(reading);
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
        const ProjectSession::OwnWrite own(this);
        m_window.session().saveInterviewProfile(profile);
    } catch (const std::exception &error) {
        // Tried again at the next edit, a switch and as the screen goes: one alert says it was refused.
        if (m_refusedWriting.isNews(QString::fromUtf8(error.what()))) {
            ++m_refusalsReported;
            m_window.presentError(QCoreApplication::translate("InterviewProfiles", "Couldn't Save Interview Profile"),
                                  QString::fromUtf8(error.what()));
        }
        return false;
    }
    m_refusedWriting.end();
    m_profiles.insert(profile.recordingId, profile);
    if (m_read.isRunning())
        m_savedDuringRead.insert(profile.recordingId, profile);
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
