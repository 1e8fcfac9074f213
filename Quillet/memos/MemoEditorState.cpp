#include "MemoEditorState.h"

#include "models/MemoText.h"

#include <QCoreApplication>
#include <QLocale>

MemoEditorState::MemoEditorState(std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_autosave(AutosaveControllerBase::editorDelay, std::move(timer))
{
    connect(&m_autosave, &AutosaveControllerBase::statusChanged, this, &MemoEditorState::statusChanged);
}

// A pending draft dies with the controller; whoever owns the editor flushes before it goes.
MemoEditorState::~MemoEditorState() = default;

void MemoEditorState::setContext(const QList<Finding> &findings, const QList<ResearchQuestion> &researchQuestions,
                                 const QList<MemoCase> &cases, const StudyFrame &studyFrame)
{
    m_findings = findings;
    m_researchQuestions = researchQuestions;
    m_cases = cases;
    m_studyFrame = studyFrame;
    emit contextChanged();
}

void MemoEditorState::showMemo(const ResearchMemo &memo)
{
    if (m_memo && m_memo->id == memo.id) {
        if (!(*m_memo == memo))
            refreshStoredMemo(memo);
        return;
    }
    // The flush comes first: the draft it stores carries the id of the memo being left.
    if (m_memo)
        flushShownMemo();
    m_memo = memo;
    reset();
}

void MemoEditorState::refreshStoredMemo(const ResearchMemo &memo)
{
    // The store clears a memo's links when their question, finding or recording is deleted. A link the researcher
    // has not changed here follows the store, so the next save does not write a deleted link back.
    const ResearchMemo previous = *m_memo;
    m_memo = memo;
    if (m_fields.researchQuestionID == previous.researchQuestionId)
        m_fields.researchQuestionID = memo.researchQuestionId;
    if (m_fields.focusedFindingID == previous.focusedFindingId)
        m_fields.focusedFindingID = memo.focusedFindingId;
    m_fields.storedCaseIDs = memo.caseIds;
    if (m_autosave.status() != AutosaveStatus::saved)
        m_autosave.edit(draft(), [this](const MemoDraft &value) { return m_onSave && m_onSave(value); });
    emit storedMemoChanged();
}

void MemoEditorState::leave()
{
    if (!m_memo)
        return;
    flushShownMemo();
    m_memo.reset();
    m_fields = {};
    m_autosave.load(MemoDraft {});
    emit memoReplaced();
}

bool MemoEditorState::flushAll()
{
    // The shown memo's writing is in the fields, not among the kept ones: showing it took it back. It is not kept
    // while it is shown either, where a copy would fall behind what is typed next.
    const bool stored = !m_kept || m_kept->retryAll([this](const KeptWriting &kept) {
        return m_onSave && m_onSave(draftOf(kept.draft.id, kept.fields));
    });
    m_autosave.flush();
    return stored && m_autosave.status() != AutosaveStatus::failed;
}

bool MemoEditorState::handOver()
{
    const bool stored = flushAll();
    if (m_memo && m_kept && m_autosave.status() == AutosaveStatus::failed)
        m_kept->keep(m_memo->id, KeptWriting { m_fields, draft() });
    return stored;
}

void MemoEditorState::flushShownMemo()
{
    m_autosave.flush();
    if (m_kept && m_autosave.status() == AutosaveStatus::failed)
        m_kept->keep(m_memo->id, KeptWriting { m_fields, draft() });
}

MemoEditorState::Fields MemoEditorState::fieldsOf(const ResearchMemo &memo)
{
    return Fields { memo.title,
                    memo.body,
                    memo.kind,
                    memo.researchQuestionId,
                    memo.focusedFindingId,
                    QSet<QUuid>(memo.caseIds.cbegin(), memo.caseIds.cend()),
                    memo.caseIds };
}

void MemoEditorState::reset()
{
    m_fields = fieldsOf(*m_memo);
    m_autosave.load(draft());
    // Writing that could not be stored when this memo was left comes back, pending again.
    if (const std::optional<KeptWriting> kept = m_kept ? m_kept->take(m_memo->id) : std::nullopt) {
        m_fields = kept->fields;
        m_fields.storedCaseIDs = m_memo->caseIds;
        edited();
    }
    emit memoReplaced();
}

void MemoEditorState::edited()
{
    if (!m_memo)
        return;
    m_autosave.edit(draft(), [this](const MemoDraft &value) { return m_onSave && m_onSave(value); });
    emit fieldsChanged();
}

void MemoEditorState::setTitle(const QString &title)
{
    if (title == m_fields.title)
        return;
    m_fields.title = title;
    edited();
}

void MemoEditorState::setBodyText(const QString &bodyText)
{
    if (bodyText == m_fields.bodyText)
        return;
    m_fields.bodyText = bodyText;
    edited();
}

void MemoEditorState::setKind(ResearchMemo::Kind kind)
{
    if (kind == m_fields.kind)
        return;
    m_fields.kind = kind;
    edited();
}

void MemoEditorState::setResearchQuestionID(const std::optional<QUuid> &id)
{
    if (id == m_fields.researchQuestionID)
        return;
    m_fields.researchQuestionID = id;
    edited();
}

void MemoEditorState::setFocusedFindingID(const std::optional<QUuid> &id)
{
    if (id == m_fields.focusedFindingID)
        return;
    m_fields.focusedFindingID = id;
    edited();
}

void MemoEditorState::toggleCase(const QUuid &recordingID)
{
    if (!m_fields.linkedCaseIDs.remove(recordingID))
        m_fields.linkedCaseIDs.insert(recordingID);
    edited();
}

MemoDraft MemoEditorState::draft() const
{
    return draftOf(m_memo ? m_memo->id : QUuid(), m_fields);
}

MemoDraft MemoEditorState::draftOf(const QUuid &id, const Fields &fields) const
{
    MemoDraft result;
    result.id = id;
    result.title = fields.title.trimmed();
    if (result.title.isEmpty())
        result.title = QCoreApplication::translate("MemoText", "Untitled memo");
    result.body = fields.bodyText.trimmed();
    result.kind = fields.kind;
    result.researchQuestionID = fields.researchQuestionID;
    result.focusedFindingID = fields.focusedFindingID;
    QSet<QUuid> offered;
    for (const MemoCase &memoCase : m_cases) {
        offered.insert(memoCase.recordingID);
        if (fields.linkedCaseIDs.contains(memoCase.recordingID))
            result.caseIDs.append(memoCase.recordingID);
    }
    // A link to a recording the case list does not hold (the list failed to load, or is behind the store) is the
    // researcher's, not the editor's, to remove: it is kept, after the offered cases, in its stored order.
    for (const QUuid &stored : fields.storedCaseIDs) {
        if (!offered.contains(stored) && fields.linkedCaseIDs.contains(stored) && !result.caseIDs.contains(stored))
            result.caseIDs.append(stored);
    }
    return result;
}

std::optional<ResearchQuestion> MemoEditorState::selectedResearchQuestion() const
{
    if (!m_fields.researchQuestionID)
        return std::nullopt;
    for (const ResearchQuestion &question : m_researchQuestions) {
        if (question.id == *m_fields.researchQuestionID)
            return question;
    }
    return std::nullopt;
}

QString MemoEditorState::researchQuestionFocusLine() const
{
    const std::optional<ResearchQuestion> question = selectedResearchQuestion();
    if (!question)
        return {};
    if (question->focus.isEmpty())
        return tr("This memo belongs to the reasoning trail for this inquiry thread.");
    return question->focus;
}

int MemoEditorState::wordCount() const
{
    return MemoText::wordCount(m_fields.bodyText);
}

QString MemoEditorState::metaLine() const
{
    const int words = wordCount();
    QString line = QString::number(words) + (words == 1 ? tr(" word") : tr(" words"));
    if (m_memo) {
        const QLocale locale;
        const QDateTime updated = m_memo->updatedAt.toLocalTime();
        line += tr(" · updated ") + locale.toString(updated.date(), QLocale::ShortFormat) + u' '
            + locale.toString(updated.time(), QLocale::ShortFormat);
    }
    return line;
}
