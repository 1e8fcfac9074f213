#pragma once

#include "AttachedEvidence.h"
#include "FindingDraft.h"

#include <BrevaneModel/AutosaveController.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The finding detail editor: the fields of the selected finding, saved one second after the last change through
// the workspace's save, and the evidence map's interview filter. It stays the same object across selections, so
// a switch first saves what is pending for the previous finding (under that finding's id) and only then loads the
// next one. It never touches the store.
class FindingEditorState : public QObject
{
    Q_OBJECT

public:
    using SaveFunction = std::function<bool(const FindingDraft &)>;

    explicit FindingEditorState(SaveFunction onSave,
                                std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                                QObject *parent = nullptr);

    // The finding the pane shows. Another id saves what is pending and loads the new finding's fields; the same id
    // (a re-read after a save) keeps the fields as typed. None means the pane went away: what is pending is saved.
    void show(const std::optional<Finding> &finding);
    const std::optional<Finding> &finding() const { return m_finding; }
    void setResearchQuestions(const QList<ResearchQuestion> &questions);
    const QList<ResearchQuestion> &researchQuestions() const { return m_questions; }
    void setEvidence(const QList<AttachedEvidence> &evidence);
    const QList<AttachedEvidence> &evidence() const { return m_evidence; }

    const QString &title() const { return m_title; }
    const QString &claim() const { return m_claim; }
    Finding::Status status() const { return m_status; }
    const std::optional<QUuid> &researchQuestionID() const { return m_researchQuestionID; }
    void setTitle(const QString &title);
    void setClaim(const QString &claim);
    void setStatus(Finding::Status status);
    void setResearchQuestionID(const std::optional<QUuid> &questionId);

    // The draft as it would be stored: title and claim trimmed, a blank title as "Untitled finding".
    FindingDraft draft() const;
    AutosaveStatus saveStatus() const { return m_autosave.status(); }
    // Puts a draft that could not be stored back into the fields (of the finding shown) and saves it again after
    // the quiet period, the status showing it unsaved meanwhile.
    void restore(const FindingDraft &draft);
    // Saves a pending draft now; false when a draft is still pending afterwards (its save was refused).
    bool flush();
    // Hands over the draft still pending after a refused save and forgets it, so showing another finding tries no
    // save; none when nothing is pending.
    std::optional<FindingDraft> takeUnsavedDraft();
    bool hasUnsavedDraft() const { return m_autosave.status() != AutosaveStatus::saved; }

    // The question the finding is assigned to, when it is one of the listed questions.
    std::optional<ResearchQuestion> selectedQuestion() const;
    // The note under the question menu: the question's focus, a default sentence for an empty focus, none
    // without a listed question.
    std::optional<QString> questionNote() const;

    const std::optional<QUuid> &selectedRecordingID() const { return m_selectedRecordingID; }
    void setSelectedRecordingID(const std::optional<QUuid> &recordingId);
    QList<AttachedEvidence> visibleEvidence() const;
    QString evidenceSectionDescription() const;

signals:
    // The fields were loaded from a finding (not typed).
    void fieldsReset();
    void saveStatusChanged(AutosaveStatus status);
    void evidenceChanged();
    void researchQuestionsChanged();
    void evidenceFilterChanged();

private:
    void reset();
    void edited();

    SaveFunction m_onSave;
    AutosaveController<FindingDraft> m_autosave;
    std::optional<Finding> m_finding;
    QList<ResearchQuestion> m_questions;
    QList<AttachedEvidence> m_evidence;
    QString m_title;
    QString m_claim;
    Finding::Status m_status = Finding::Status::developing;
    std::optional<QUuid> m_researchQuestionID;
    std::optional<QUuid> m_selectedRecordingID;
};
