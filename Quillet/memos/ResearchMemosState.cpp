#include "ResearchMemosState.h"

#include "app/ProjectSession.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Reads one list for a refresh that another screen's write set off; a failure keeps what is shown, and the
// next load of the screen reports it.
template<typename Value, typename Read> void refreshQuietly(Value &target, Read read)
{
    try {
        target = read();
    } catch (const std::exception &) { }
}

} // namespace

ResearchMemosState::ResearchMemosState(ProjectSession &session, std::optional<QUuid> initialMemoID,
                                       std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_initialMemoID(std::move(initialMemoID))
    , m_memoModel(session)
    , m_editor(std::move(timer))
{
    m_editor.setOnSave([this](const MemoDraft &draft) { return saveMemo(draft); });

    // The rail follows every write to memos, this screen's and the store's clean-ups after other screens' deletes;
    // the editor follows the memo it shows.
    const auto listChanged = [this] {
        if (!m_isWriting)
            syncEditor();
    };
    connect(&m_memoModel, &QAbstractItemModel::modelReset, this, listChanged);
    connect(&m_memoModel, &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(&m_memoModel, &QAbstractItemModel::rowsInserted, this, listChanged);
    connect(&m_memoModel, &QAbstractItemModel::dataChanged, this, listChanged);

    // What a memo links to first, then the memos (the store drops links to what another screen deleted): the
    // editor checks a memo's links against what exists.
    m_memoModel.stopFollowingSession();
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(StoreTable::finding | StoreTable::researchQuestion | StoreTable::recording
                            | StoreTable::interviewProfile | StoreTable::project))
            reloadContext();
        if (changes.excluding(this).touches(StoreTable::researchMemo))
            m_memoModel.refresh();
    });
    connect(&m_session, &ProjectSession::closing, this, [this] {
        flushEdits();
        m_sessionClosed = true;
    });
}

ResearchMemosState::~ResearchMemosState()
{
    if (!m_sessionClosed)
        m_editor.flushAll();
}

void ResearchMemosState::setNavigation(std::function<void(const QUuid &)> onOpenFinding,
                                       std::function<void(const QUuid &)> onOpenCase)
{
    m_onOpenFinding = std::move(onOpenFinding);
    m_onOpenCase = std::move(onOpenCase);
}

void ResearchMemosState::loadData()
{
    try {
        m_isWriting = true;
        m_memoModel.reload();
        m_isWriting = false;
        m_findings = m_session.fetchAllFindings();
        m_researchQuestions = m_session.fetchAllResearchQuestions();
        m_recordings = m_session.fetchAllRecordings();
        m_profiles = m_session.fetchAllInterviewProfiles();
        const std::optional<Project> project = m_session.fetchProject();
        m_studyFrame = project ? project->studyFrame() : StudyFrame {};
    } catch (const std::exception &error) {
        m_isWriting = false;
        m_loadError = AppAlertError::fromMessage(messageOf(error));
        pushContextToEditor();
        syncEditor();
        emit loadErrorChanged();
        return;
    }
    if (!m_selectedMemoID) {
        const QList<ResearchMemo> &list = memos();
        const bool initialListed = m_initialMemoID
            && std::any_of(list.cbegin(), list.cend(), [&](const auto &memo) { return memo.id == *m_initialMemoID; });
        if (initialListed)
            m_selectedMemoID = m_initialMemoID;
        else if (!list.isEmpty())
            m_selectedMemoID = list.first().id;
    }
    pushContextToEditor();
    syncEditor();
    emit selectionChanged();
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
    m_isWriting = true;
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.insertResearchMemo(memo);
        m_memoModel.reload();
    } catch (const std::exception &error) {
        m_isWriting = false;
        failSave(error);
        syncEditor();
        return;
    }
    m_isWriting = false;
    select(memo.id);
}

bool ResearchMemosState::saveMemo(const MemoDraft &draft)
{
    const QList<ResearchMemo> &list = memos();
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const auto &memo) { return memo.id == draft.id; });
    // The memo went while an edit was pending: nothing is left to store it in.
    if (found == list.cend())
        return true;
    ResearchMemo memo = *found;
    memo.title = draft.title;
    memo.body = draft.body;
    memo.kind = draft.kind;
    memo.researchQuestionId = draft.researchQuestionID;
    memo.focusedFindingId = draft.focusedFindingID;
    memo.caseIds = draft.caseIDs;
    memo.updatedAt = QDateTime::currentDateTimeUtc();

    const bool wasWriting = m_isWriting;
    m_isWriting = true;
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.updateResearchMemo(memo);
        m_memoModel.reload();
    } catch (const std::exception &error) {
        m_isWriting = wasWriting;
        failSave(error);
        return false;
    }
    m_isWriting = wasWriting;
    // The editor keeps its fields; only the stored memo it shows moves on (its update time).
    if (m_editor.memo() && m_editor.memo()->id == draft.id) {
        if (const int row = m_memoModel.rowOf(draft.id); row >= 0)
            m_editor.showMemo(m_memoModel.row(row));
    }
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
    m_isWriting = true;
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.deleteResearchMemo(memo.id);
        m_memoModel.reload();
    } catch (const std::exception &error) {
        m_isWriting = false;
        failSave(error);
        syncEditor();
        return;
    }
    m_isWriting = false;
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

void ResearchMemosState::reloadContext()
{
    refreshQuietly(m_findings, [this] { return m_session.fetchAllFindings(); });
    refreshQuietly(m_researchQuestions, [this] { return m_session.fetchAllResearchQuestions(); });
    refreshQuietly(m_recordings, [this] { return m_session.fetchAllRecordings(); });
    refreshQuietly(m_profiles, [this] { return m_session.fetchAllInterviewProfiles(); });
    try {
        const std::optional<Project> project = m_session.fetchProject();
        m_studyFrame = project ? project->studyFrame() : StudyFrame {};
    } catch (const std::exception &) { }
    pushContextToEditor();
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
