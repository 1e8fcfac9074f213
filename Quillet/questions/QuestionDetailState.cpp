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
        m_autosave.flush();
    m_question = question;
    reset();
}

void QuestionDetailState::leave()
{
    if (!m_question)
        return;
    m_autosave.flush();
    m_question.reset();
    m_questionText.clear();
    m_focus.clear();
    m_autosave.load(QuestionDraft {});
    emit questionReplaced();
}

void QuestionDetailState::reset()
{
    m_questionText = m_question->question;
    m_focus = m_question->focus;
    m_autosave.load(draft());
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
