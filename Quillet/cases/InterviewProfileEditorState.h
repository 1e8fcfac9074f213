#pragma once

#include "ProfileDraft.h"

#include <BrevaneModel/AutosaveController.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The case file of one interview without its widgets: the label, context and fields as typed, and the autosave
// that writes their trimmed draft a second after the last change. Switching to another interview saves the
// pending draft of the previous one first; the owner saves it at once before the editor goes. The editor never
// writes itself: `save` (the owning screen's) does, and says whether it worked.
class InterviewProfileEditorState : public QObject
{
    Q_OBJECT

public:
    using SaveFunction = std::function<bool(const InterviewProfile &)>;

    InterviewProfileEditorState(SaveFunction save,
                                std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                                QObject *parent = nullptr);

    // Shows an interview's case file: saves what is pending for the interview shown so far, then loads `profile`.
    void show(const Recording &recording, const std::optional<InterviewProfile> &profile);
    const std::optional<Recording> &recording() const { return m_recording; }
    // The same interview renamed or re-transcribed elsewhere: its header follows, the fields stay as typed.
    void updateRecording(const Recording &recording);

    const QString &caseLabel() const { return m_caseLabel; }
    const QString &context() const { return m_context; }
    const QList<InterviewAttribute> &attributes() const { return m_attributes; }
    void setCaseLabel(const QString &text);
    void setContext(const QString &text);
    // Appends an empty field and gives its identifier.
    QUuid addField();
    void setFieldKey(const QUuid &fieldId, const QString &key);
    void setFieldValue(const QUuid &fieldId, const QString &value);
    void removeField(const QUuid &fieldId);

    ProfileDraft draft() const;
    AutosaveStatus status() const { return m_autosave.status(); }
    // Saves what is pending now; false when that save failed.
    bool flush();
    // Hands over the draft still pending after a refused save and forgets it, so showing another interview tries
    // no save; none when nothing is pending.
    std::optional<ProfileDraft> takeUnsavedDraft();
    // Puts a draft that could not be saved back into the fields of the interview shown, pending again: saved after
    // the quiet second, shown unsaved meanwhile.
    void restore(const ProfileDraft &draft);

    // The header's title: the label as typed, else the recording's name.
    QString caseTitle() const;
    QString readinessText() const;
    // "UNSIZED", "1m", "59m", "1h 0m": the length in whole minutes, at least one.
    static QString shortDuration(double seconds);

signals:
    void statusChanged(AutosaveStatus status);
    // The recording or the fields were replaced from outside (a switch of interview): redraw the fields.
    void reset();
    // The set of field rows changed (added or removed).
    void fieldsChanged();
    void titleChanged();

private:
    void reload(const std::optional<InterviewProfile> &profile);
    void noteEdit();

    SaveFunction m_save;
    AutosaveController<ProfileDraft> m_autosave;
    std::optional<Recording> m_recording;
    QString m_caseLabel;
    QString m_context;
    QList<InterviewAttribute> m_attributes;
};
