#include "InterviewProfilesState.h"

#include "app/Navigator.h"
#include "app/ProjectSession.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

namespace {

InterviewProfile profileOf(const ProfileDraft &draft)
{
    return { draft.recordingID, draft.caseLabel, draft.context, draft.attributes, QDateTime::currentDateTimeUtc() };
}

ProfileDraft draftOf(const InterviewProfile &profile)
{
    return { profile.recordingId, profile.caseLabel, profile.context, profile.attributes };
}

} // namespace

InterviewProfilesState::InterviewProfilesState(Navigator &window, std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_editor([this](const InterviewProfile &profile) { return saveProfile(profile); }, std::move(timer))
    , m_kept(&Kept::of(window.session(), QStringLiteral("keptProfileDrafts"),
                       [](ProjectSession &session, const ProfileDraft &draft) {
                           session.saveInterviewProfile(profileOf(draft));
                           return true;
                       }))
{
    // Writing the store keeps refusing is the researcher's to keep the project open for, or let go.
    m_window.session().addPendingWriting(this, [this] { return savePendingEdits(); });
    // The session stored what the case file held as it closed; what it kept went with it.
    connect(&m_window.session(), &QObject::destroyed, this, [this] {
        m_isProjectClosed = true;
        m_kept = nullptr;
    });
    connect(&m_window, &QObject::destroyed, this, [this] { m_isProjectClosed = true; });
    // Interviews imported, renamed or deleted elsewhere, and the profiles that went with them.
    connect(&m_window.session(), &ProjectSession::changed, this, &InterviewProfilesState::follow);
}

InterviewProfilesState::~InterviewProfilesState()
{
    if (m_isProjectClosed)
        return;
    savePendingEdits();
    // A case file the store still refuses is kept for the next visit or the project's closing.
    keepUnsavedDraft();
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
    // What was typed for the interview shown so far goes to that interview first; refused, it is kept.
    if (!m_editor.flush())
        keepUnsavedDraft();
    const std::optional<Recording> recording = selectedRecording();
    if (!recording)
        return;
    const auto profile = m_profiles.constFind(recording->id);
    m_editor.show(*recording, profile == m_profiles.constEnd() ? std::nullopt : std::optional(*profile));
    // A case file of this interview the store refused earlier (on this visit or an earlier one) comes back unsaved
    // and is saved again.
    if (m_kept)
        if (const std::optional<ProfileDraft> refused = m_kept->take(recording->id))
            m_editor.restore(*refused);
}

void InterviewProfilesState::keepUnsavedDraft()
{
    const std::optional<ProfileDraft> unsaved = m_editor.takeUnsavedDraft();
    // The case file of an interview deleted meanwhile went with it: there is nothing to keep it for.
    const bool listed = unsaved && std::any_of(m_recordings.cbegin(), m_recordings.cend(), [&](const Recording &row) {
                            return row.id == unsaved->recordingID;
                        });
    if (m_kept && listed)
        m_kept->keep(unsaved->recordingID, *unsaved);
}

bool InterviewProfilesState::saveProfile(const InterviewProfile &profile)
{
    if (m_isProjectClosed)
        return false;
    try {
        const ProjectSession::OwnWrite own(this);
        m_window.session().saveInterviewProfile(profile);
    } catch (const std::exception &error) {
        // Tried again at the next edit, a switch, as the screen goes and on the next visit: one alert says it was
        // refused, until the case file changes or the refusal does.
        const QString message = QString::fromUtf8(error.what());
        if (!m_kept || m_kept->refusals().isNews(profile.recordingId, draftOf(profile), message))
            m_window.presentError(QCoreApplication::translate("InterviewProfiles", "Couldn't Save Interview Profile"),
                                  message);
        return false;
    }
    if (m_kept)
        m_kept->refusals().end(profile.recordingId);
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
    // The case file shown stays the editor's, refused or not: a copy kept meanwhile would fall behind what is typed
    // next.
    const bool kept
        = !m_kept || m_kept->retryAll([this](const ProfileDraft &draft) { return saveProfile(profileOf(draft)); });
    return m_editor.flush() && kept;
}

void InterviewProfilesState::openRecording(const QUuid &recordingId)
{
    m_window.openRecording(recordingId);
}
