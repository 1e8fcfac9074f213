#include "ResearchMemosState.h"

#include "app/ProjectSession.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void applyDraft(ResearchMemo &memo, const MemoDraft &draft)
{
    memo.title = draft.title;
    memo.body = draft.body;
    memo.kind = draft.kind;
    memo.researchQuestionId = draft.researchQuestionID;
    memo.focusedFindingId = draft.focusedFindingID;
    memo.caseIds = draft.caseIDs;
    memo.updatedAt = QDateTime::currentDateTimeUtc();
}

// Stores a memo's draft straight through the session, for writing kept from an earlier visit whose memo the rail
// does not list: the rail is still being read, the project is closing, or the memo was deleted (then there is
// nothing to store). The memo is read in the write's own transaction, not on the window's thread beforehand.
bool storeMemoDraft(ProjectSession &session, const MemoDraft &draft)
{
    session.updateResearchMemo(draft.id, [&](ResearchMemo &memo) { applyDraft(memo, draft); });
    return true;
}

// What a memo can link to; the store drops a memo's links when another screen deletes what they name.
constexpr StoreTables contextTables = StoreTable::finding | StoreTable::researchQuestion | StoreTable::recording
    | StoreTable::interviewProfile | StoreTable::project;

} // namespace

// What one read of the screen found, in the order it reads; the first read that fails ends it, and what was read
// before stays.
struct ResearchMemosState::Reading
{
    std::optional<QList<ResearchMemo>> memos;
    std::optional<QList<Finding>> findings;
    std::optional<QList<ResearchQuestion>> researchQuestions;
    std::optional<QList<Recording>> recordings;
    std::optional<QList<InterviewProfile>> profiles;
    std::optional<StudyFrame> studyFrame;
    std::optional<QString> error;
};

ResearchMemosState::ResearchMemosState(ProjectSession &session, std::optional<QUuid> initialMemoID,
                                       std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_initialMemoID(std::move(initialMemoID))
    , m_editor(std::move(timer))
{
    m_editor.setOnSave([this](const MemoDraft &draft) { return saveMemo(draft); });
    m_kept = &MemoEditorState::Kept::of(m_session, QStringLiteral("keptMemoWriting"),
                                        [](ProjectSession &closing, const MemoEditorState::KeptWriting &kept) {
                                            return storeMemoDraft(closing, kept.draft);
                                        });
    m_editor.setKeptDrafts(m_kept);
    // The screen's own writes to memos update the rail themselves; everything else is read again.
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(contextTables) || changes.excluding(this).touches(StoreTable::researchMemo))
            read(false);
    });
    m_session.addPendingWriting(this, [this] { return flushEdits(); });
    // The session stored what the editor held as it closed; what it kept went with it.
    connect(&m_session, &QObject::destroyed, this, [this] {
        m_sessionClosed = true;
        m_kept = nullptr;
        m_editor.setKeptDrafts(nullptr);
    });
}

ResearchMemosState::~ResearchMemosState()
{
    // Writing the store still refuses is kept on the session, for the next visit or the project's closing.
    if (!m_sessionClosed)
        m_editor.handOver();
}

void ResearchMemosState::setNavigation(std::function<void(const QUuid &)> onOpenFinding,
                                       std::function<void(const QUuid &)> onOpenCase)
{
    m_onOpenFinding = std::move(onOpenFinding);
    m_onOpenCase = std::move(onOpenCase);
}

void ResearchMemosState::loadData()
{
    read(true);
}

void ResearchMemosState::read(bool isLoad)
{
    // A re-read that takes the place of a load still under way takes over its duty to report and select.
    m_readIsLoad = isLoad || (m_read.isRunning() && m_readIsLoad);
    m_read.start(
        m_session, this,
        [](const BrevaneDatabase &store) {
            Reading reading;
            try {
                reading.memos = store.fetchAllResearchMemos();
                reading.findings = store.fetchAllFindings();
                reading.researchQuestions = store.fetchAllResearchQuestions();
                reading.recordings = store.fetchAllRecordings();
                reading.profiles = store.fetchAllInterviewProfiles();
                const std::optional<Project> project = store.fetchProject();
                reading.studyFrame = project ? project->studyFrame() : StudyFrame {};
            } catch (const std::exception &error) {
                reading.error = messageOf(error);
            }
            return reading;
        },
        [this](Reading reading) { apply(std::move(reading)); });
}

void ResearchMemosState::apply(Reading reading)
{
    if (reading.memos)
        m_memoModel.setRows(std::move(*reading.memos));
    if (reading.findings)
        m_findings = std::move(*reading.findings);
    if (reading.researchQuestions)
        m_researchQuestions = std::move(*reading.researchQuestions);
    if (reading.recordings)
        m_recordings = std::move(*reading.recordings);
    if (reading.profiles)
        m_profiles = std::move(*reading.profiles);
    if (reading.studyFrame)
        m_studyFrame = std::move(*reading.studyFrame);
    const bool selects = m_readIsLoad && !reading.error;
    if (selects && !m_selectedMemoID) {
        const QList<ResearchMemo> &list = memos();
        const bool initialListed = m_initialMemoID
            && std::any_of(list.cbegin(), list.cend(), [&](const auto &memo) { return memo.id == *m_initialMemoID; });
        if (initialListed)
            m_selectedMemoID = m_initialMemoID;
        else if (!list.isEmpty())
            m_selectedMemoID = list.first().id;
    }
    // What a memo links to first, then the memo: the editor takes the store's clean-ups of its links.
    pushContextToEditor();
    syncEditor();
    emit selectionChanged();
    if (reading.error && m_readIsLoad) {
        m_loadError = AppAlertError::fromMessage(*reading.error);
        emit loadErrorChanged();
    }
}

void ResearchMemosState::rereadIfRunning()
{
    if (m_read.isRunning())
        read(m_readIsLoad);
}

void ResearchMemosState::createMemo()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ResearchMemo memo { QUuid::createUuid(),
                              tr("Untitled memo"),
                              QString(),
                              ResearchMemo::Kind::analytic,
                              std::nullopt,
                              std::nullopt,
                              {},
                              now,
                              now };
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.insertResearchMemo(memo);
    } catch (const std::exception &error) {
        failSave(error);
        return;
    }
    // The newest memo heads the rail, which is most recently changed first.
    QList<ResearchMemo> rows = memos();
    rows.prepend(memo);
    m_memoModel.setRows(std::move(rows));
    rereadIfRunning();
    select(memo.id);
}

bool ResearchMemosState::saveMemo(const MemoDraft &draft)
{
    const QList<ResearchMemo> &list = memos();
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const auto &memo) { return memo.id == draft.id; });
    // Not listed: writing kept from an earlier visit, or a memo deleted while an edit was pending. Not an own write:
    // the rail reads what it stored when it is announced.
    if (found == list.cend()) {
        try {
            storeMemoDraft(m_session, draft);
        } catch (const std::exception &error) {
            failAutosave(draft, error);
            return false;
        }
        endRefusal(draft.id);
        return true;
    }
    ResearchMemo memo = *found;
    applyDraft(memo, draft);

    try {
        const ProjectSession::OwnWrite own(this);
        m_session.updateResearchMemo(memo);
    } catch (const std::exception &error) {
        failAutosave(draft, error);
        return false;
    }
    endRefusal(draft.id);
    // The memo just changed moves to the top of the rail.
    QList<ResearchMemo> rows = list;
    rows.removeAt(found - list.cbegin());
    rows.prepend(memo);
    m_memoModel.setRows(std::move(rows));
    rereadIfRunning();
    // The editor keeps its fields; only the stored memo it shows moves on (its update time).
    if (m_editor.memo() && m_editor.memo()->id == draft.id)
        m_editor.showMemo(memo);
    return true;
}

void ResearchMemosState::select(const std::optional<QUuid> &memoID)
{
    if (memoID == m_selectedMemoID)
        return;
    m_selectedMemoID = memoID;
    syncEditor();
    emit selectionChanged();
}

void ResearchMemosState::requestDeleteSelected()
{
    if (!m_editor.memo())
        return;
    m_pendingDeleteMemo = m_editor.memo();
    emit pendingDeleteChanged();
}

void ResearchMemosState::confirmDelete()
{
    if (!m_pendingDeleteMemo)
        return;
    const ResearchMemo memo = *m_pendingDeleteMemo;
    m_pendingDeleteMemo.reset();
    emit pendingDeleteChanged();
    deleteMemo(memo);
}

void ResearchMemosState::cancelDelete()
{
    if (!m_pendingDeleteMemo)
        return;
    m_pendingDeleteMemo.reset();
    emit pendingDeleteChanged();
}

void ResearchMemosState::deleteMemo(const ResearchMemo &memo)
{
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.deleteResearchMemo(memo.id);
    } catch (const std::exception &error) {
        failSave(error);
        return;
    }
    QList<ResearchMemo> rows = memos();
    rows.removeIf([&](const ResearchMemo &row) { return row.id == memo.id; });
    m_memoModel.setRows(std::move(rows));
    rereadIfRunning();
    m_selectedMemoID = memos().isEmpty() ? std::nullopt : std::optional<QUuid>(memos().first().id);
    syncEditor();
    emit selectionChanged();
}

void ResearchMemosState::openFinding(const QUuid &findingID) const
{
    if (m_onOpenFinding)
        m_onOpenFinding(findingID);
}

void ResearchMemosState::openCase(const QUuid &recordingID) const
{
    if (m_onOpenCase)
        m_onOpenCase(recordingID);
}

bool ResearchMemosState::flushEdits()
{
    if (m_sessionClosed)
        return true;
    return m_editor.flushAll();
}

void ResearchMemosState::dismissLoadError()
{
    m_loadError.reset();
    emit loadErrorChanged();
}

void ResearchMemosState::dismissSaveError()
{
    m_saveError.reset();
    emit saveErrorChanged();
}

std::optional<ResearchMemo> ResearchMemosState::selectedMemo() const
{
    if (!m_selectedMemoID)
        return std::nullopt;
    const int row = m_memoModel.rowOf(*m_selectedMemoID);
    if (row < 0)
        return std::nullopt;
    return m_memoModel.row(row);
}

QList<MemoCase> ResearchMemosState::memoCases() const
{
    return MemoCase::fromRecordings(m_recordings, m_profiles);
}

MemoRailRow ResearchMemosState::railRow(const ResearchMemo &memo) const
{
    MemoRailRow row { memo, std::nullopt, std::nullopt };
    if (memo.focusedFindingId) {
        for (const Finding &finding : m_findings) {
            if (finding.id == *memo.focusedFindingId) {
                row.finding = finding;
                break;
            }
        }
    }
    if (memo.researchQuestionId) {
        for (const ResearchQuestion &question : m_researchQuestions) {
            if (question.id == *memo.researchQuestionId) {
                row.researchQuestion = question;
                break;
            }
        }
    }
    return row;
}

QString ResearchMemosState::deleteConfirmationMessage(const ResearchMemo &memo)
{
    return QStringLiteral("“") + memo.title
        + tr("” will be permanently removed. This does not change your transcripts, codes, profiles, or findings.");
}

void ResearchMemosState::pushContextToEditor()
{
    m_editor.setContext(m_findings, m_researchQuestions, memoCases(), m_studyFrame);
}

void ResearchMemosState::syncEditor()
{
    if (const std::optional<ResearchMemo> memo = selectedMemo())
        m_editor.showMemo(*memo);
    else
        m_editor.leave();
}

void ResearchMemosState::failSave(const std::exception &error)
{
    m_saveError = AppAlertError::fromMessage(messageOf(error));
    emit saveErrorChanged();
}

void ResearchMemosState::failAutosave(const MemoDraft &draft, const std::exception &error)
{
    if (!m_kept || m_kept->refusals().isNews(draft.id, draft, messageOf(error)))
        failSave(error);
}

void ResearchMemosState::endRefusal(const QUuid &memoID)
{
    if (m_kept)
        m_kept->refusals().end(memoID);
}
