#pragma once

#include "QuestionDraft.h"

#include "app/KeptDrafts.h"

#include <BrevaneModel/AutosaveController.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <QObject>

#include <functional>
#include <optional>

// The question detail's editing rules: the question and focus fields, the draft they make and its autosave a
// second after the last keystroke. One detail serves every selected question; a switch stores the left question's
// edit first.
//
// An edit is never thrown away. When it cannot be stored as its question is left (a switch, the screen going),
// it is kept on the project session; showing that question again brings it back and saves it again, and
// flushAll() (before the screen goes or the project closes) tries every kept edit once more.
class QuestionDetailState : public QObject
{
    Q_OBJECT

public:
    using SaveFunction = std::function<bool(const QuestionDraft &)>;

    explicit QuestionDetailState(std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                                 QObject *parent = nullptr);

    void setOnSave(SaveFunction onSave) { m_onSave = std::move(onSave); }
    // Where refused edits wait; without it, a refused edit is lost at a switch.
    void setKeptDrafts(KeptDrafts<QuestionDraft> *kept) { m_kept = kept; }
    // The same question again (re-read after a save) keeps the fields; another one is flushed to, then loaded.
    void showQuestion(const ResearchQuestion &question);
    void leave();
    // Stores what is pending and every kept edit; a refused edit of the shown question is kept. True when nothing
    // is left unsaved.
    bool flushAll();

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
    // Flushes the shown question; a refusal keeps its edit for the next time it is shown.
    void flushShownQuestion();

    AutosaveController<QuestionDraft> m_autosave;
    SaveFunction m_onSave;
    KeptDrafts<QuestionDraft> *m_kept = nullptr;
    std::optional<ResearchQuestion> m_question;
    QString m_questionText;
    QString m_focus;
};
