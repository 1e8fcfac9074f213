/*
 * Keeps the fields being edited apart from the stored finding and turns each real change into a
 * normalised draft for the autosave controller, which is given m_onSave to store it. show() picks
 * the finding, the setters lead to edited(), and flush(), takeUnsavedDraft() and restore() deal
 * with drafts still pending. A setter given an equal value returns early, so it neither reaches
 * the autosave nor emits a signal. The interview filter is view state and is not part of a draft.
 */
#include "FindingEditorState.h"

#include <BrevaneModel/TextService.h>

FindingEditorState::FindingEditorState(SaveFunction onSave, std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_onSave(std::move(onSave))
    , m_autosave(AutosaveControllerBase::editorDelay, std::move(timer))
{
    connect(&m_autosave, &AutosaveControllerBase::statusChanged, this, &FindingEditorState::saveStatusChanged);
}

void FindingEditorState::show(const std::optional<Finding> &finding)
{
    if (!finding) {
        m_autosave.flush();
        // The fields keep their last text, but without a finding edited() ignores further changes.
        m_finding.reset();
        return;
    }
    const bool isAnother = !m_finding || m_finding->id != finding->id;
    // Runs before m_finding is replaced, so finding() still answers with the previous finding
    // during that save.
    if (isAnother)
        m_autosave.flush();
    m_finding = finding;
    if (isAnother)
        reset();
}

void FindingEditorState::reset()
{
    m_title = m_finding->title;
    m_claim = m_finding->claim;
    m_researchQuestionID = m_finding->researchQuestionId;
    m_status = m_finding->status;
    m_selectedRecordingID.reset();
    // The autosave starts from the normalised draft, the same form later edits are compared in.
    // The signals follow last, when every field already belongs to the new finding.
    m_autosave.load(draft());
    emit fieldsReset();
    emit evidenceFilterChanged();
}

void FindingEditorState::setResearchQuestions(const QList<ResearchQuestion> &questions)
{
    if (questions == m_questions)
        return;
    m_questions = questions;
    emit researchQuestionsChanged();
}

void FindingEditorState::setEvidence(const QList<AttachedEvidence> &evidence)
{
    if (evidence == m_evidence)
        return;
    m_evidence = evidence;
    emit evidenceChanged();
}

void FindingEditorState::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    edited();
}

void FindingEditorState::setClaim(const QString &claim)
{
    if (claim == m_claim)
        return;
    m_claim = claim;
    edited();
}

void FindingEditorState::setStatus(Finding::Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    edited();
}

void FindingEditorState::setResearchQuestionID(const std::optional<QUuid> &questionId)
{
    if (questionId == m_researchQuestionID)
        return;
    m_researchQuestionID = questionId;
    edited();
}

void FindingEditorState::edited()
{
    if (!m_finding)
        return;
    m_autosave.edit(draft(), m_onSave);
}

// "  Trust  " is stored as "Trust" and a title of blanks as "Untitled finding", while m_title
// keeps what was typed, so the field does not change under the cursor.
FindingDraft FindingEditorState::draft() const
{
    const QString title = TextService::trimmed(m_title);
    return FindingDraft { m_finding ? m_finding->id : QUuid(), title.isEmpty() ? tr("Untitled finding") : title,
                          TextService::trimmed(m_claim), m_researchQuestionID, m_status };
}

// A draft of another finding is ignored. The fields are assigned directly rather than through the
// setters, giving one edit instead of up to four.
void FindingEditorState::restore(const FindingDraft &draft)
{
    if (!m_finding || m_finding->id != draft.id)
        return;
    m_title = draft.title;
    m_claim = draft.claim;
    m_status = draft.status;
    m_researchQuestionID = draft.researchQuestionID;
    emit fieldsReset();
    edited();
}

bool FindingEditorState::flush()
{
    m_autosave.flush();
    return m_autosave.status() != AutosaveStatus::failed;
}

// After this the returned copy is the one to keep: the autosave treats the draft as settled, so
// the caller has to store it or hand it to restore().
std::optional<FindingDraft> FindingEditorState::takeUnsavedDraft()
{
    if (!m_finding || !hasUnsavedDraft())
        return std::nullopt;
    const FindingDraft unsaved = draft();
    m_autosave.load(unsaved);
    return unsaved;
}

std::optional<ResearchQuestion> FindingEditorState::selectedQuestion() const
{
    if (!m_researchQuestionID)
        return std::nullopt;
    for (const ResearchQuestion &question : m_questions)
        if (question.id == *m_researchQuestionID)
            return question;
    return std::nullopt;
}

std::optional<QString> FindingEditorState::questionNote() const
{
    const std::optional<ResearchQuestion> question = selectedQuestion();
    if (!question)
        return std::nullopt;
    return question->focus.isEmpty() ? tr("This finding contributes to this inquiry thread.") : question->focus;
}

void FindingEditorState::setSelectedRecordingID(const std::optional<QUuid> &recordingId)
{
    if (recordingId == m_selectedRecordingID)
        return;
    m_selectedRecordingID = recordingId;
    emit evidenceFilterChanged();
}

QList<AttachedEvidence> FindingEditorState::visibleEvidence() const
{
    if (!m_selectedRecordingID)
        return m_evidence;
    QList<AttachedEvidence> visible;
    for (const AttachedEvidence &item : m_evidence)
        if (item.recordingId == m_selectedRecordingID)
            visible.append(item);
    return visible;
}

// Falls back to the general sentence when no attached excerpt comes from the filtered recording
// any more, as there is then no name to show.
QString FindingEditorState::evidenceSectionDescription() const
{
    if (m_selectedRecordingID) {
        for (const AttachedEvidence &item : m_evidence)
            if (item.recordingId == m_selectedRecordingID)
                return tr("Showing the exact excerpts from %1.").arg(item.recordingName);
    }
    return tr("Each card is a live link to its exact coded range, not copied text.");
}
