#pragma once

#include "MemoCase.h"
#include "MemoDraft.h"

#include "app/KeptDrafts.h"

#include <BrevaneModel/AutosaveController.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/StudyFrame.h>

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

// The memo editor's rules: the fields of the memo shown, the draft they make, and the autosave that stores it a
// second after the last edit. One editor serves every memo the workspace selects: a switch first stores what the
// previous memo still holds, then loads the next.
//
// Writing is never thrown away. When a draft cannot be stored as its memo is left (a switch, the editor going), it is
// kept on the project session; showing that memo again (on this visit or a later one) brings the writing back and
// tries to store it again, flushAll() (before the screen goes or the project closes) tries every kept draft once
// more, and closing the project stores what is still kept.
class MemoEditorState : public QObject
{
    Q_OBJECT

public:
    using SaveFunction = std::function<bool(const MemoDraft &)>;

    struct Fields
    {
        QString title;
        QString bodyText;
        ResearchMemo::Kind kind = ResearchMemo::Kind::analytic;
        std::optional<QUuid> researchQuestionID;
        std::optional<QUuid> focusedFindingID;
        QSet<QUuid> linkedCaseIDs;
        // The cases as stored, for the order of links to recordings the case list does not hold.
        QList<QUuid> storedCaseIDs;
    };
    // Writing a refused save left behind: the fields as typed, to bring back, and the draft they made, to store
    // should the project close first.
    struct KeptWriting
    {
        Fields fields;
        MemoDraft draft;
    };
    using Kept = KeptDrafts<KeptWriting, MemoDraft>;

    explicit MemoEditorState(std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                             QObject *parent = nullptr);
    ~MemoEditorState() override;

    // The workspace's write; `true` when the draft is stored.
    void setOnSave(SaveFunction onSave) { m_onSave = std::move(onSave); }
    // Where refused writing waits; without it, writing refused at a switch is lost.
    void setKeptDrafts(Kept *kept) { m_kept = kept; }
    // What the menus and the case grid offer; the case list also orders every draft's cases.
    void setContext(const QList<Finding> &findings, const QList<ResearchQuestion> &researchQuestions,
                    const QList<MemoCase> &cases, const StudyFrame &studyFrame);

    // Shows a memo. The same memo again (re-read after a save) only refreshes what is stored, keeping the fields;
    // another memo is a switch: what the shown memo holds is stored first.
    void showMemo(const ResearchMemo &memo);
    // The pane shows no memo any more: what the shown memo holds is stored.
    void leave();
    // Stores what is pending and every draft kept from a failed save; true when nothing is left unsaved. The shown
    // memo's writing stays the editor's, refused or not.
    bool flushAll();
    // The editor goes: flushAll(), and the shown memo's writing the store still refuses is kept.
    bool handOver();

    const std::optional<ResearchMemo> &memo() const { return m_memo; }
    const QList<Finding> &findings() const { return m_findings; }
    const QList<ResearchQuestion> &researchQuestions() const { return m_researchQuestions; }
    const QList<MemoCase> &cases() const { return m_cases; }
    const StudyFrame &studyFrame() const { return m_studyFrame; }

    const QString &title() const { return m_fields.title; }
    const QString &bodyText() const { return m_fields.bodyText; }
    ResearchMemo::Kind kind() const { return m_fields.kind; }
    const std::optional<QUuid> &researchQuestionID() const { return m_fields.researchQuestionID; }
    const std::optional<QUuid> &focusedFindingID() const { return m_fields.focusedFindingID; }
    const QSet<QUuid> &linkedCaseIDs() const { return m_fields.linkedCaseIDs; }

    void setTitle(const QString &title);
    void setBodyText(const QString &bodyText);
    void setKind(ResearchMemo::Kind kind);
    void setResearchQuestionID(const std::optional<QUuid> &id);
    void setFocusedFindingID(const std::optional<QUuid> &id);
    void toggleCase(const QUuid &recordingID);

    MemoDraft draft() const;
    std::optional<ResearchQuestion> selectedResearchQuestion() const;
    // The line under the selected question: its focus, or a reminder of what the link means when it has none.
    QString researchQuestionFocusLine() const;
    int wordCount() const;
    // "12 words · updated <date>".
    QString metaLine() const;
    AutosaveStatus status() const { return m_autosave.status(); }
    const AutosaveController<MemoDraft> &autosave() const { return m_autosave; }
    // Memos whose writing could not be stored when they were left.
    QList<QUuid> keptDraftIDs() const { return m_kept ? m_kept->ids() : QList<QUuid>(); }

signals:
    // Another memo is shown (or none): every field has new contents.
    void memoReplaced();
    // The stored memo was read again: its update time moved, and links the store cleared are cleared here too.
    void storedMemoChanged();
    void fieldsChanged();
    void contextChanged();
    void statusChanged(AutosaveStatus status);

private:
    static Fields fieldsOf(const ResearchMemo &memo);
    void refreshStoredMemo(const ResearchMemo &memo);
    MemoDraft draftOf(const QUuid &id, const Fields &fields) const;
    void reset();
    void edited();
    // Flushes the shown memo; a failure keeps its fields for the next time it is shown.
    void flushShownMemo();

    AutosaveController<MemoDraft> m_autosave;
    SaveFunction m_onSave;
    std::optional<ResearchMemo> m_memo;
    Fields m_fields;
    Kept *m_kept = nullptr;
    QList<Finding> m_findings;
    QList<ResearchQuestion> m_researchQuestions;
    QList<MemoCase> m_cases;
    StudyFrame m_studyFrame;
};
