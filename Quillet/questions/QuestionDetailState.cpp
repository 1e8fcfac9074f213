#include "QuestionDetailState.h"

QuestionDetailState::QuestionDetailState(std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_autosave(AutosaveControllerBase::editorDelay, std::move(timer))
{
    connect(&m_autosave, &AutosaveControllerBase::statusChanged, this, &QuestionDetailState::statusChanged);
}

void QuestionDetailState::showQuestion(const ResearchQuestion &question)
{
    if (m_question && m_question->id == question.id) {
        m_question = question;
        return;
    }
    // The pending draft carries the left question's id and its own save: it is stored before the fields change.
    if (m_question)
        flushShownQuestion();
    m_question = question;
    reset();
}

void QuestionDetailState::leave()
{
    if (!m_question)
        return;
    flushShownQuestion();
    m_question.reset();
    m_questionText.clear();
    m_focus.clear();
    m_autosave.load(QuestionDraft {});
    emit questionReplaced();
}

bool QuestionDetailState::flushAll()
{
    // The shown question's edit is in the fields, not among the kept ones: showing it took it back. It is not kept
    // while it is shown either, where a copy would fall behind what is typed next.
    const bool stored
        = !m_kept || m_kept->retryAll([this](const QuestionDraft &kept) { return m_onSave && m_onSave(kept); });
    m_autosave.flush();
    return stored && m_autosave.status() != AutosaveStatus::failed;
}

bool QuestionDetailState::handOver()
{
    const bool stored = flushAll();
    if (m_question && m_kept && m_autosave.status() == AutosaveStatus::failed)
        m_kept->keep(m_question->id, draft());
    return stored;
}

void QuestionDetailState::flushShownQuestion()
{
    m_autosave.flush();
    if (m_kept && m_autosave.status() == AutosaveStatus::failed)
        m_kept->keep(m_question->id, draft());
}

void QuestionDetailState::reset()
{
    m_questionText = m_question->question;
    m_focus = m_question->focus;
    m_autosave.load(draft());
    // An edit that could not be stored when this question was left comes back, pending again.
    const std::optional<QuestionDraft> kept = m_kept ? m_kept->take(m_question->id) : std::nullopt;
    if (kept) {
        m_questionText = kept->question;
        m_focus = kept->focus;
        edited();
    }
    emit questionReplaced();
}

void QuestionDetailState::setQuestionText(const QString &text)
{
    if (text == m_questionText)
        return;
    m_questionText = text;
    edited();
}

void QuestionDetailState::setFocus(const QString &focus)
{
    if (focus == m_focus)
        return;
    m_focus = focus;
    edited();
}

void QuestionDetailState::edited()
{
    if (!m_question)
        return;
    m_autosave.edit(draft(), [this](const QuestionDraft &value) { return m_onSave && m_onSave(value); });
}

QuestionDraft QuestionDetailState::draft() const
{
    if (!m_question)
        return {};
    const QString question = m_questionText.trimmed();
    return { m_question->id, question.isEmpty() ? m_question->question : question, m_focus.trimmed() };
}
