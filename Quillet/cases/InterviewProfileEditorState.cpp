/*
 * Holds one interview's case file as typed and passes it to autosave. An edit changes the members
 * first, then notes the whole draft as pending, so a save carries every field and the id of its
 * interview. Switching interviews flushes that pending draft before the members are replaced.
 * After a refused save the draft can be taken out, which leaves nothing pending, and later put
 * back as a fresh edit of the same interview.
 */
#include "InterviewProfileEditorState.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>
#include <limits>

InterviewProfileEditorState::InterviewProfileEditorState(SaveFunction save, std::unique_ptr<AutosaveTimer> timer,
                                                         QObject *parent)
    : QObject(parent)
    , m_save(std::move(save))
    , m_autosave(AutosaveControllerBase::editorDelay, std::move(timer))
{
    connect(&m_autosave, &AutosaveControllerBase::statusChanged, this, &InterviewProfileEditorState::statusChanged);
}

void InterviewProfileEditorState::show(const Recording &recording, const std::optional<InterviewProfile> &profile)
{
    // The previous interview's draft goes to that interview before anything of the next one is loaded.
    m_autosave.flush();
    m_recording = recording;
    reload(profile);
}

void InterviewProfileEditorState::updateRecording(const Recording &recording)
{
    // With no interview shown, or another one, the change isn't for this header and is dropped.
    if (!m_recording || m_recording->id != recording.id)
        return;
    m_recording = recording;
    emit titleChanged();
}

void InterviewProfileEditorState::reload(const std::optional<InterviewProfile> &profile)
{
    m_caseLabel = profile ? profile->caseLabel : QString();
    m_context = profile ? profile->context : QString();
    m_attributes = profile ? profile->attributes : QList<InterviewAttribute>();
    // Loaded after the three members are set, since draft() reads them, and before the signals, so
    // a widget that writes the same text back meets an equal value in the setters and notes no
    // edit.
    m_autosave.load(draft());
    emit reset();
    emit titleChanged();
}

void InterviewProfileEditorState::setCaseLabel(const QString &text)
{
    if (text == m_caseLabel)
        return;
    m_caseLabel = text;
    emit titleChanged();
    noteEdit();
}

void InterviewProfileEditorState::setContext(const QString &text)
{
    if (text == m_context)
        return;
    m_context = text;
    noteEdit();
}

QUuid InterviewProfileEditorState::addField()
{
    const InterviewAttribute field { QUuid::createUuid(), QString(), QString() };
    m_attributes.append(field);
    emit fieldsChanged();
    noteEdit();
    return field.id;
}

void InterviewProfileEditorState::setFieldKey(const QUuid &fieldId, const QString &key)
{
    for (InterviewAttribute &field : m_attributes) {
        // Text equal to what the field already holds doesn't match, so the loop runs out with no
        // save noted; an unknown id ends the same way.
        if (field.id == fieldId && field.key != key) {
            field.key = key;
            noteEdit();
            return;
        }
    }
}

void InterviewProfileEditorState::setFieldValue(const QUuid &fieldId, const QString &value)
{
    for (InterviewAttribute &field : m_attributes) {
        if (field.id == fieldId && field.value != value) {
            field.value = value;
            noteEdit();
            return;
        }
    }
}

void InterviewProfileEditorState::removeField(const QUuid &fieldId)
{
    const qsizetype removed
        = m_attributes.removeIf([&fieldId](const InterviewAttribute &field) { return field.id == fieldId; });
    if (removed == 0)
        return;
    emit fieldsChanged();
    noteEdit();
}

ProfileDraft InterviewProfileEditorState::draft() const
{
    return ProfileDraft::of(m_recording ? m_recording->id : QUuid(), m_caseLabel, m_context, m_attributes);
}

void InterviewProfileEditorState::noteEdit()
{
    if (!m_recording)
        return;
    // The save belongs to the draft it was noted with: a draft still pending when the interview changes is saved
    // for the interview it was typed for.
    m_autosave.edit(draft(), [save = m_save](const ProfileDraft &pending) {
        // Stamped when the save runs, not when the text was typed.
        const InterviewProfile profile { pending.recordingID, pending.caseLabel, pending.context, pending.attributes,
                                         QDateTime::currentDateTimeUtc() };
        return save(profile);
    });
}

bool InterviewProfileEditorState::flush()
{
    m_autosave.flush();
    return m_autosave.status() != AutosaveStatus::failed;
}

std::optional<ProfileDraft> InterviewProfileEditorState::takeUnsavedDraft()
{
    if (!m_recording || m_autosave.status() == AutosaveStatus::saved)
        return std::nullopt;
    const ProfileDraft unsaved = draft();
    // The fields keep their text; only the autosave takes this draft as its new starting point, so
    // a later show() finds nothing to flush.
    m_autosave.load(unsaved);
    return unsaved;
}

void InterviewProfileEditorState::restore(const ProfileDraft &draft)
{
    if (!m_recording || m_recording->id != draft.recordingID)
        return;
    m_caseLabel = draft.caseLabel;
    m_context = draft.context;
    m_attributes = draft.attributes;
    emit reset();
    emit titleChanged();
    noteEdit();
}

QString InterviewProfileEditorState::caseTitle() const
{
    if (!m_caseLabel.isEmpty())
        return m_caseLabel;
    return m_recording ? m_recording->displayName : QString();
}

QString InterviewProfileEditorState::readinessText() const
{
    return m_recording && m_recording->status == RecordingStatus::transcribed
        ? QCoreApplication::translate("InterviewProfiles", "TRANSCRIPT READY")
        : QCoreApplication::translate("InterviewProfiles", "INTERVIEW IN PROGRESS");
}

QString InterviewProfileEditorState::shortDuration(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("UNSIZED");
    // Beyond any real recording the minute count no longer fits; the largest count stands in for it.
    const double minutesRounded = std::round(seconds / 60.0);
    // A double past the range of qint64 has no defined conversion, so the cast is reached only
    // below 9.2e18, just under the type's maximum of about 9.22e18.
    qint64 minutes = minutesRounded >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(minutesRounded);
    // A 20-second recording rounds to 0 and is shown as 1m.
    minutes = std::max<qint64>(minutes, 1);
    // Rounding comes before this test: 3569 seconds gives 59m, while 3570 is 59.5 minutes, rounds
    // to 60 and reads 1h 0m.
    if (minutes < 60)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}
