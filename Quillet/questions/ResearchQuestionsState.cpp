/*
 * Holds the questions, findings, memos and counts that the screen shows and keeps them in step
 * with the project session. loadData() reads them into one Load, and apply() installs it, repairs
 * the selection, then updates the detail and the thread reading, in that order because each step
 * builds on the one before. The object's own writes are marked with OwnWrite and patched into the
 * rows directly, whereas relevant changes from elsewhere cause a fresh load. Edits come back from
 * the detail through saveQuestion(), which finds its row by the draft's id because the selection
 * may already have moved on.
 */
#include "ResearchQuestionsState.h"

#include "SynthesisCandidateReviewState.h"

#include "app/ProjectSession.h"

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>

#include <QDateTime>

#include <algorithm>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Touches only the text, the focus and the modification time, so the id and creation time of the
// stored question survive an edit.
void applyDraft(ResearchQuestion &question, const QuestionDraft &draft)
{
    question.question = draft.question;
    question.focus = draft.focus;
    question.updatedAt = QDateTime::currentDateTimeUtc();
}

// Stores a question's edit straight through the session, for an edit kept from an earlier visit whose question the
// rail does not list: the rail is still being read, the project is closing, or the question was deleted (then
// there is nothing to store). The question is read in the write's own transaction, not on the window's thread
// beforehand.
bool storeQuestionDraft(ProjectSession &session, const QuestionDraft &draft)
{
    session.updateResearchQuestion(draft.id, [&](ResearchQuestion &question) { applyDraft(question, draft); });
    // A failed write leaves by exception, so the result is true whenever this line is reached.
    return true;
}

// The tables a thread reading, the rail or the detail's lists are made of.
constexpr StoreTables shownTables = StoreTable::researchQuestion | StoreTable::finding | StoreTable::findingEvidence
    | StoreTable::researchMemo | StoreTable::recording;

} // namespace

// What one load read, in the order it reads; the first read that fails ends it, and what was read before stays.
struct ResearchQuestionsState::Load
{
    // An empty optional means the read was not reached or failed, which differs from a successful
    // read of an empty list. apply() relies on this to keep its old data in the first case and
    // replace it in the second.
    std::optional<QList<ResearchQuestion>> questions;
    std::optional<QList<Finding>> findings;
    std::optional<QList<ResearchMemo>> memos;
    std::optional<QHash<QUuid, QuestionThreadCounts>> counts;
    // The thread of the question the load selects, when its findings hold evidence.
    std::optional<QuestionThread> thread;
    // Names the owner of the thread, because the selection can change between the start of the
    // load and its arrival.
    QUuid threadQuestionId;
    std::optional<QString> error;
};

ResearchQuestionsState::ResearchQuestionsState(ProjectSession &session, QUrl serverUrl,
                                               std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_serverUrl(std::move(serverUrl))
    , m_detail(std::move(timer))
{
    m_detail.setOnSave([this](const QuestionDraft &draft) { return saveQuestion(draft); });
    // The kept drafts belong to the session and are stored by a free function, so they can still
    // be written after this object is gone.
    m_kept = &QuestionDetailState::Kept::of(m_session, QStringLiteral("keptQuestionDrafts"), storeQuestionDraft);
    m_detail.setKeptDrafts(m_kept);
    connect(&m_session, &ProjectSession::changed, this, &ResearchQuestionsState::changedElsewhere);
    m_session.addPendingWriting(this, [this] { return flushEdits(); });
    // The session stored what the detail held as it closed; what it kept went with it.
    connect(&m_session, &QObject::destroyed, this, [this] {
        // From here on m_session must not be used. The flag makes the destructor skip its
        // hand-over and flushEdits() report success, and the cleared pointers keep later calls
        // away from drafts that died with the session.
        m_sessionClosed = true;
        m_kept = nullptr;
        m_detail.setKeptDrafts(nullptr);
    });
}

ResearchQuestionsState::~ResearchQuestionsState()
{
    // A refused edit stays kept on the session, for the next visit or the project's closing.
    if (!m_sessionClosed)
        m_detail.handOver();
}

void ResearchQuestionsState::loadData()
{
    // Copied by value so that the read works on a fixed selection instead of reaching into this
    // object while it may change.
    const std::optional<QUuid> selected = m_selectedQuestionID;
    m_load.start(
        m_session, this,
        [selected](const BrevaneDatabase &store) {
            Load load;
            try {
                load.questions = store.fetchAllResearchQuestions();
                load.findings = store.fetchAllFindings();
                load.memos = store.fetchAllResearchMemos();
                load.counts = store.fetchQuestionThreadCounts();
                // The question the screen is about to show, read along so that it arrives with the rail.
                const QList<ResearchQuestion> &questions = *load.questions;
                const bool listed = selected && std::any_of(questions.cbegin(), questions.cend(), [&](const auto &row) {
                                        return row.id == *selected;
                                    });
                // Follows the same rule as fixSelection(), so the thread read here is normally the
                // one apply() needs. With rows A and B and a selection C that is no longer listed,
                // both choose A.
                const std::optional<QUuid> shown = listed ? selected
                    : questions.isEmpty()                 ? std::nullopt
                                                          : std::optional<QUuid>(questions.first().id);
                // A question without evidence needs no thread, since refreshReading() builds its
                // reading from the findings alone.
                if (shown && load.counts->value(*shown).evidenceCount > 0) {
                    load.thread = store.fetchQuestionThread(*shown);
                    load.threadQuestionId = *shown;
                }
            } catch (const std::exception &error) {
                // The error travels inside the result instead of being thrown on, so that apply()
                // still receives the parts that were read before it.
                load.error = messageOf(error);
            }
            return load;
        },
        [this](Load load) { apply(std::move(load)); }, [this](const QString &message) { failRead(message); });
}

void ResearchQuestionsState::apply(Load load)
{
    // Each part is replaced only if it was read. If the memos fail, for example, the questions and
    // findings are new while the memos and counts stay as they were.
    if (load.questions)
        m_questionModel.setRows(std::move(*load.questions));
    if (load.findings)
        m_findings = std::move(*load.findings);
    if (load.memos)
        m_memos = std::move(*load.memos);
    if (load.counts)
        m_questionModel.setCounts(std::move(*load.counts));
    // After a partial load the selection, detail and reading are left alone. dataChanged still
    // goes out because some of the rows may have been replaced.
    if (load.error) {
        emit dataChanged();
        failRead(*load.error);
        return;
    }
    // The selection must be valid against the new rows first, since both the detail and the
    // reading look up selectedQuestion().
    fixSelection();
    syncDetail();
    const std::optional<ResearchQuestion> question = selectedQuestion();
    // The thread is used only if its question is still the selected one. The separate thread read
    // is cancelled so that its older result cannot replace the reading built here; in the other
    // case refreshReading() starts afresh.
    if (question && load.thread && load.threadQuestionId == question->id) {
        m_threadRead.cancel();
        m_reading = QuestionReadingPulse::build(*question, *load.thread);
    } else {
        refreshReading();
    }
    emit dataChanged();
    emit selectionChanged();
    emit readingChanged();
}

void ResearchQuestionsState::fixSelection()
{
    const QList<ResearchQuestion> &list = questions();
    const bool listed = m_selectedQuestionID && m_questionModel.rowOf(*m_selectedQuestionID) >= 0;
    // A selection that is still listed is kept; otherwise the first row takes over, or nothing
    // when the list is empty.
    if (!listed)
        m_selectedQuestionID = list.isEmpty() ? std::nullopt : std::optional<QUuid>(list.first().id);
}

void ResearchQuestionsState::refreshReading()
{
    // Cancelled before any early return, because a read still under way may belong to the previous
    // selection.
    m_threadRead.cancel();
    const std::optional<ResearchQuestion> question = selectedQuestion();
    if (!question) {
        m_reading.reset();
        return;
    }
    // The reading is complete at once here, without a store read. No signal is sent on this path,
    // so callers emit readingChanged themselves.
    if (m_questionModel.counts(question->id).evidenceCount == 0) {
        m_reading = QuestionReadingPulse::withoutEvidence(*question, findings(*question));
        return;
    }
    // Another question's reading is not this one's: until this one arrives there is none to show.
    if (m_reading && m_reading->questionID() != question->id)
        m_reading.reset();
    // For an unchanged question the old reading stays visible until the new one replaces it. Only
    // the id is captured, and the question itself is looked up again on arrival.
    const QUuid questionId = question->id;
    m_threadRead.start(
        m_session, this, [questionId](const BrevaneDatabase &store) { return store.fetchQuestionThread(questionId); },
        [this, questionId](const QuestionThread &thread) {
            // Looking the question up again builds the reading from its current text, which may
            // have been saved since the read began. A result for a question that is no longer
            // selected is dropped.
            const std::optional<ResearchQuestion> selected = selectedQuestion();
            if (!selected || selected->id != questionId)
                return;
            m_reading = QuestionReadingPulse::build(*selected, thread);
            emit readingChanged();
        },
        [this](const QString &message) {
            failRead(message);
            // The detail stops waiting for a reading that is not coming.
            emit readingChanged();
        });
}

void ResearchQuestionsState::restartLoadIfRunning()
{
    // A load already running may have read the store before the write just made, and applying it
    // would bring the old rows back. It is therefore started over; with no load running, the
    // patched rows are already current.
    if (m_load.isRunning())
        loadData();
}

void ResearchQuestionsState::changedElsewhere(const ProjectChanges &changes)
{
    // The screen's own writes update what it shows themselves.
    if (changes.excluding(this).touches(shownTables))
        loadData();
}

void ResearchQuestionsState::probeServer()
{
    // Does nothing once an environment is known or while m_probe is set, so repeated calls do not
    // pile up requests.
    if (m_aiEnvironment || m_probe)
        return;
    const QUrl serverUrl = m_serverUrl;
    m_probe = m_session.startRequest(
        this, [serverUrl](const JobContext &) { return OllamaCodeSuggestionProvider::probeEnvironment(serverUrl); },
        [this](std::optional<OllamaEnvironment> environment) {
            m_aiEnvironment = std::move(environment);
            emit aiEnvironmentChanged();
        });
}

void ResearchQuestionsState::createQuestion(const QString &question, const QString &focus)
{
    // One timestamp serves as both creation and modification time, so a new question starts with
    // the two equal.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ResearchQuestion created { QUuid::createUuid(), question, focus, now, now };
    try {
        // Marks the insert as this object's own, which lets changedElsewhere() leave it out.
        // Without the mark, each write here would cause a full reload on top of the row update
        // below.
        const ProjectSession::OwnWrite own(this);
        m_session.insertResearchQuestion(created);
    } catch (const std::exception &error) {
        // The rows are touched only after the store has accepted the write, so a failure leaves
        // the rail and selection as they were.
        failSave(error);
        return;
    }
    // The newest question comes last in the rail, which is oldest first.
    QList<ResearchQuestion> rows = questions();
    rows.append(created);
    m_questionModel.setRows(std::move(rows));
    emit dataChanged();
    // Has to follow setRows(), because select() finds the question through its row and would
    // otherwise leave the detail empty.
    select(created.id);
    restartLoadIfRunning();
    if (m_navigation.onQuestionsChanged)
        m_navigation.onQuestionsChanged();
}

// Called by the detail's autosave, and returns whether the draft was stored. The draft can belong
// to a question that is no longer selected, or no longer listed.
bool ResearchQuestionsState::saveQuestion(const QuestionDraft &draft)
{
    const int row = m_questionModel.rowOf(draft.id);
    if (row < 0) {
        // Not an own write: the rail reads what it stored when it is announced.
        try {
            storeQuestionDraft(m_session, draft);
        } catch (const std::exception &error) {
            failAutosave(draft, error);
            return false;
        }
        endRefusal(draft.id);
        return true;
    }
    // Edits a copy, so the row shown in the rail keeps its old content until the store has
    // accepted the new one.
    ResearchQuestion question = m_questionModel.row(row);
    applyDraft(question, draft);
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.updateResearchQuestion(question);
    } catch (const std::exception &error) {
        failAutosave(draft, error);
        return false;
    }
    endRefusal(draft.id);
    // A save made while the detail switches questions must not move the detail: only the row changes.
    QList<ResearchQuestion> rows = questions();
    rows[row] = question;
    m_questionModel.setRows(std::move(rows));
    // A load begun before this save could hold the question's earlier text.
    restartLoadIfRunning();
    emit dataChanged();
    // Brings the detail up to date with the stored version, but only while it still shows this
    // question.
    if (m_detail.question() && m_detail.question()->id == draft.id)
        m_detail.showQuestion(question);
    if (m_navigation.onQuestionsChanged)
        m_navigation.onQuestionsChanged();
    return true;
}

void ResearchQuestionsState::select(const std::optional<QUuid> &questionID)
{
    // Choosing the current question again is ignored, which saves a needless thread read and
    // repeated signals.
    if (questionID == m_selectedQuestionID)
        return;
    // Set before the two calls below, since both ask for selectedQuestion(). Switching the detail
    // may save the previous question's draft, so saveQuestion() can run while the new selection is
    // already in place.
    m_selectedQuestionID = questionID;
    syncDetail();
    refreshReading();
    emit selectionChanged();
    emit readingChanged();
}

void ResearchQuestionsState::requestDeleteSelected()
{
    if (!m_detail.question())
        return;
    // The question is copied when deletion is requested, so confirmDelete() removes the one the
    // user was asked about even if the selection changes in between.
    m_pendingDeleteQuestion = m_detail.question();
    emit pendingDeleteChanged();
}

void ResearchQuestionsState::confirmDelete()
{
    if (!m_pendingDeleteQuestion)
        return;
    // Copied out before the reset, which destroys the stored value. The pending state is cleared
    // and announced first, so it is already gone if the deletion fails and reports an error.
    const ResearchQuestion question = *m_pendingDeleteQuestion;
    m_pendingDeleteQuestion.reset();
    emit pendingDeleteChanged();
    deleteQuestion(question);
}

void ResearchQuestionsState::cancelDelete()
{
    if (!m_pendingDeleteQuestion)
        return;
    m_pendingDeleteQuestion.reset();
    emit pendingDeleteChanged();
}

void ResearchQuestionsState::deleteQuestion(const ResearchQuestion &question)
{
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.deleteResearchQuestion(question.id);
    } catch (const std::exception &error) {
        failSave(error);
        return;
    }
    // The question goes at once and the selection falls back to the oldest; its findings and memos, which the store
    // has just unassigned, are read again.
    QList<ResearchQuestion> rows = questions();
    rows.removeIf([&](const ResearchQuestion &row) { return row.id == question.id; });
    m_questionModel.setRows(std::move(rows));
    // Same order as in apply(): the selection moves to a remaining row before the detail and
    // reading follow it.
    fixSelection();
    syncDetail();
    refreshReading();
    emit dataChanged();
    emit selectionChanged();
    emit readingChanged();
    // The deletion was marked as an own write, so changedElsewhere() will not fetch the unassigned
    // findings and memos; the load has to be requested here.
    loadData();
    if (m_navigation.onQuestionsChanged)
        m_navigation.onQuestionsChanged();
}

void ResearchQuestionsState::dismissLoadError()
{
    m_loadError.reset();
    emit loadErrorChanged();
}

void ResearchQuestionsState::dismissSaveError()
{
    m_saveError.reset();
    emit saveErrorChanged();
}

bool ResearchQuestionsState::flushEdits()
{
    // Once the session has closed there is nothing left to write to, so this counts as success.
    return m_sessionClosed || m_detail.flushAll();
}

std::optional<ResearchQuestion> ResearchQuestionsState::selectedQuestion() const
{
    // Empty both when nothing is selected and when the selected id has no row, so callers need
    // only one check.
    if (!m_selectedQuestionID)
        return std::nullopt;
    const int row = m_questionModel.rowOf(*m_selectedQuestionID);
    if (row < 0)
        return std::nullopt;
    return m_questionModel.row(row);
}

QList<Finding> ResearchQuestionsState::findings(const ResearchQuestion &question) const
{
    // Filters the findings of the last load and keeps their order; a question without findings
    // gives an empty list.
    QList<Finding> result;
    for (const Finding &finding : m_findings) {
        if (finding.researchQuestionId == question.id)
            result.append(finding);
    }
    return result;
}

QList<ResearchMemo> ResearchQuestionsState::memos(const ResearchQuestion &question) const
{
    QList<ResearchMemo> result;
    for (const ResearchMemo &memo : m_memos) {
        if (memo.researchQuestionId == question.id)
            result.append(memo);
    }
    return result;
}

QString ResearchQuestionsState::railCounts(const ResearchQuestion &question) const
{
    return InquiryRailModel::countsText(m_questionModel.counts(question.id));
}

std::optional<QString> ResearchQuestionsState::synthesisModel() const
{
    // Empty until the probe has delivered an environment, and also when that environment has no
    // preferred model.
    return m_aiEnvironment ? m_aiEnvironment->preferredSuggestionModel() : std::nullopt;
}

bool ResearchQuestionsState::canSynthesize() const
{
    const std::optional<ResearchQuestion> question = selectedQuestion();
    // Uses the counts already loaded, without asking the store. Two accepted excerpts are too few,
    // three are enough.
    return question && m_questionModel.counts(question->id).evidenceCount >= 3;
}

ResearchQuestionsState::SynthesisOffer ResearchQuestionsState::synthesisOffer() const
{
    // The model is checked before the evidence, so a user lacking both is told about Ollama first.
    // The offer is true only when a model is available and canSynthesize() holds.
    if (!synthesisModel())
        return {
            false,
            tr("Start Ollama and install a supported local model (e.g. qwen2.5:3b). Quillet never downloads models "
               "automatically and never sends transcripts to the cloud."),
            tr("Local AI is not ready. Start Ollama and install a supported model such as qwen2.5:3b — Quillet "
               "will not download models automatically.")
        };
    const QString help = tr("Draft finding candidates from the exact evidence already linked to this question. You "
                            "decide what becomes a Finding.");
    if (!canSynthesize())
        return { false, help,
                 tr("Synthesis needs at least three accepted excerpts already linked to this question's findings. Link "
                    "evidence in the Findings workspace first.") };
    return { true, help,
             tr("Local AI will draft candidates from exact evidence already linked to this question. Nothing becomes a "
                "Finding until you accept it.") };
}

std::unique_ptr<SynthesisCandidateReviewState> ResearchQuestionsState::makeSynthesisReview()
{
    const std::optional<ResearchQuestion> question = selectedQuestion();
    const std::optional<QString> model = synthesisModel();
    // Callers must handle null, which is returned when there is no selected question or no usable
    // model.
    if (!question || !model)
        return nullptr;
    auto review = std::make_unique<SynthesisCandidateReviewState>(m_session, *question, *model, m_serverUrl);
    SynthesisCandidateReviewState::Callbacks callbacks;
    callbacks.onOpenSegment = m_navigation.onOpenSegment;
    // The callbacks capture this object, so the review must not invoke them after this state has
    // been destroyed.
    callbacks.onDecisionsChanged = [this] {
        loadData();
        if (m_navigation.onQuestionsChanged)
            m_navigation.onQuestionsChanged();
    };
    callbacks.onAcceptedFinding = [this](const QUuid &findingID) {
        // The reload is requested and the change announced before navigating to the finding. The
        // load delivers its result later, so the finding may not yet be in m_findings when
        // onOpenFinding runs.
        loadData();
        if (m_navigation.onQuestionsChanged)
            m_navigation.onQuestionsChanged();
        if (m_navigation.onOpenFinding)
            m_navigation.onOpenFinding(findingID);
    };
    review->setCallbacks(std::move(callbacks));
    return review;
}

QString ResearchQuestionsState::deleteConfirmationMessage(const ResearchQuestion &question)
{
    return QStringLiteral("“") + question.question
        + tr("” will be removed. Its findings stay in the project as visible cross-cutting findings, ready to be "
             "reassigned.");
}

void ResearchQuestionsState::syncDetail()
{
    // With nothing selected the detail is told to leave its question, so it does not go on showing
    // one that has been removed.
    if (const std::optional<ResearchQuestion> question = selectedQuestion())
        m_detail.showQuestion(*question);
    else
        m_detail.leave();
}

void ResearchQuestionsState::failRead(const QString &message)
{
    m_loadError = AppAlertError::fromMessage(message);
    emit loadErrorChanged();
}

void ResearchQuestionsState::failSave(const std::exception &error)
{
    m_saveError = AppAlertError::fromMessage(messageOf(error));
    emit saveErrorChanged();
}

void ResearchQuestionsState::failAutosave(const QuestionDraft &draft, const std::exception &error)
{
    // Autosave can run into the same failure repeatedly, so the user is told only when the refusal
    // record counts this draft and message as news. Without kept drafts there is no such record,
    // and each failure is reported.
    if (!m_kept || m_kept->refusals().isNews(draft.id, draft, messageOf(error)))
        failSave(error);
}

void ResearchQuestionsState::endRefusal(const QUuid &questionID)
{
    // Called after a successful save, so that a later failure of the same question is judged
    // afresh. m_kept is null once the session is gone.
    if (m_kept)
        m_kept->refusals().end(questionID);
}
