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
// An edit is never thrown away. When it cannot be stored as its question is left (a switch, the detail going),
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
    using Kept = KeptDrafts<QuestionDraft>;

    // Where refused edits wait; without it, a refused edit is lost at a switch.
    void setKeptDrafts(Kept *kept) { m_kept = kept; }
    // The same question again (re-read after a save) keeps the fields; another one is flushed to, then loaded.
    void showQuestion(const ResearchQuestion &question);
    void leave();
    // Stores what is pending and every kept edit; true when nothing is left unsaved. The shown question's edit stays
    // the detail's, refused or not.
    bool flushAll();
    // The detail goes: flushAll(), and the shown question's edit the store still refuses is kept.
    bool handOver();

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
    Kept *m_kept = nullptr;
    std::optional<ResearchQuestion> m_question;
    QString m_questionText;
    QString m_focus;
};
