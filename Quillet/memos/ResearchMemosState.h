#pragma once

#include "MemoCase.h"
#include "MemoDraft.h"
#include "MemoEditorState.h"
#include "MemoRailModel.h"
#include "MemoRailRow.h"

#include "app/AppAlertError.h"
#include "app/LatestRead.h"

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/StudyFrame.h>

#include <QObject>

#include <functional>
#include <optional>

// The Research Memos screen: every memo of the project in a rail, the selected one in the memo editor, and the
// writes the editor cannot make itself (create, autosave, delete after confirmation). What a memo can link to
// (findings, questions, cases, the study frame) follows the session's announcements.
//
// The memos and what they link to are small lists, read on the job runner when the screen is built and again
// when another screen changes them; the screen's own writes update the rail at once.
//
// The editor's writing is stored before the screen goes and before the project closes; a failure then is
// reported like any other failed save, once: writing refused again as it was before, on this visit or an earlier
// one, is not reported again.
class ResearchMemosState : public QObject
{
    Q_OBJECT

public:
    ResearchMemosState(ProjectSession &session, std::optional<QUuid> initialMemoID,
                       std::unique_ptr<AutosaveTimer> timer = AutosaveTimer::createDefault(),
                       QObject *parent = nullptr);
    ~ResearchMemosState() override;

    // Navigation the editor asks for; the project window's.
    void setNavigation(std::function<void(const QUuid &)> onOpenFinding, std::function<void(const QUuid &)> onOpenCase);

    // Reads everything the screen shows and fixes the selection; runs when the screen is built. What was shown
    // stays until the read arrives.
    void loadData();
    bool isLoading() const { return m_read.isRunning(); }
    void createMemo();
    // The editor's autosave: `true` when stored (or when the memo is gone, so there is nothing to store).
    bool saveMemo(const MemoDraft &draft);
    void select(const std::optional<QUuid> &memoID);
    // The editor's "Delete Memo": asks for confirmation first.
    void requestDeleteSelected();
    void confirmDelete();
    void cancelDelete();
    void deleteMemo(const ResearchMemo &memo);
    void openFinding(const QUuid &findingID) const;
    void openCase(const QUuid &recordingID) const;
    // Stores the editor's writing now (the screen is going); false when some of it could not be stored.
    bool flushEdits();
    void dismissLoadError();
    void dismissSaveError();

    MemoRailModel &memoModel() { return m_memoModel; }
    const QList<ResearchMemo> &memos() const { return m_memoModel.rows(); }
    const QList<Finding> &findings() const { return m_findings; }
    const QList<ResearchQuestion> &researchQuestions() const { return m_researchQuestions; }
    const QList<Recording> &recordings() const { return m_recordings; }
    const QList<InterviewProfile> &profiles() const { return m_profiles; }
    const StudyFrame &studyFrame() const { return m_studyFrame; }
    const std::optional<QUuid> &selectedMemoID() const { return m_selectedMemoID; }
    std::optional<ResearchMemo> selectedMemo() const;
    const std::optional<ResearchMemo> &pendingDeleteMemo() const { return m_pendingDeleteMemo; }
    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    QList<MemoCase> memoCases() const;
    MemoRailRow railRow(const ResearchMemo &memo) const;
    MemoEditorState &editor() { return m_editor; }

    // "“<title>” will be permanently removed. …"
    static QString deleteConfirmationMessage(const ResearchMemo &memo);

signals:
    void selectionChanged();
    void loadErrorChanged();
    void saveErrorChanged();
    void pendingDeleteChanged();

private:
    struct Reading;

    // Reads the memos and what they link to. A load reports a failure and fixes the selection; a re-read after
    // another screen's write keeps what is shown when it fails.
    void read(bool isLoad);
    void apply(Reading reading);
    // A write of this screen happened while a read was under way: the read may have missed it.
    void rereadIfRunning();
    void pushContextToEditor();
    void syncEditor();
    void failSave(const std::exception &error);
    // The editor's writing was refused: reported unless the same writing was refused for the same reason before,
    // on this visit or an earlier one.
    void failAutosave(const MemoDraft &draft, const std::exception &error);
    // The store took the memo's writing: a later refusal is news.
    void endRefusal(const QUuid &memoID);

    ProjectSession &m_session;
    std::optional<QUuid> m_initialMemoID;
    MemoRailModel m_memoModel;
    MemoEditorState m_editor;
    std::function<void(const QUuid &)> m_onOpenFinding;
    std::function<void(const QUuid &)> m_onOpenCase;
    QList<Finding> m_findings;
    QList<ResearchQuestion> m_researchQuestions;
    QList<Recording> m_recordings;
    QList<InterviewProfile> m_profiles;
    StudyFrame m_studyFrame;
    std::optional<QUuid> m_selectedMemoID;
    std::optional<ResearchMemo> m_pendingDeleteMemo;
    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_saveError;
    // The session's kept memo writing, with what was told of its refusals; none once the session has closed.
    MemoEditorState::Kept *m_kept = nullptr;
    LatestRead m_read;
    bool m_readIsLoad = false;
    bool m_sessionClosed = false;
};
