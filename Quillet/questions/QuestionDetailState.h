#pragma once

#include "QuestionDraft.h"

#include <BrevaneModel/AutosaveController.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <QObject>

#include <functional>
#include <optional>

// The question detail's editing rules: the question and focus fields, the draft they make and its autosave a
// second after the last keystroke. One detail serves every selected question; a switch stores the left question's
// edit first.
class QuestionDetailState : public QObject
{
    Q_OBJECT

public:
    using SaveFunction = std::function<bool(const QuestionDraft &)>;

    explicit QuestionDetailState(std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                                 QObject *parent = nullptr);

    void setOnSave(SaveFunction onSave) { m_onSave = std::move(onSave); }
    // The same question again (re-read after a save) keeps the fields; another one is flushed to, then loaded.
    void showQuestion(const ResearchQuestion &question);
    void leave();
    void flush() { m_autosave.flush(); }

    const std::optional<ResearchQuestion> &question() const { return m_question; }
    const QString &questionText() const { return m_questionText; }
    const QString &focus() const { return m_focus; }
    void setQuestionText(const QString &text);
    void setFocus(const QString &focus);
    // Trimmed; an emptied question keeps the stored text.
    QuestionDraft draft() const;
    AutosaveStatus status() const { return m_autosave.status(); }

signals:
    void questionReplaced();
    void statusChanged(AutosaveStatus status);

private:
    void reset();
    void edited();

    AutosaveController<QuestionDraft> m_autosave;
    SaveFunction m_onSave;
    std::optional<ResearchQuestion> m_question;
    QString m_questionText;
    QString m_focus;
};
