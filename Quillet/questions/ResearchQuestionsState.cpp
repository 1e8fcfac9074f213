#include "ResearchQuestionsState.h"

#include "ModelAnswerWait.h"
#include "SynthesisReviewState.h"

#include "app/ProjectSession.h"
#include "design/CountLabel.h"

#include <BrevaneAI/OllamaCodeSuggestionProvider.h>

#include <QDateTime>

namespace {

QString messageOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

ResearchQuestionsState::ResearchQuestionsState(ProjectSession &session, QUrl serverUrl,
                                               std::unique_ptr<AutosaveTimer> timer, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_serverUrl(std::move(serverUrl))
    , m_questionModel(session)
    , m_detail(std::move(timer))
{
    m_detail.setOnSave([this](const QuestionDraft &draft) { return saveQuestion(draft); });
    // Read again with the rest of a thread's reading, below.
    m_questionModel.stopFollowingSession();
    // Another screen's write to anything a thread reading is made of reads everything again.
    connect(&m_session, &ProjectSession::changed, this, &ResearchQuestionsState::changedElsewhere);
    connect(&m_session, &ProjectSession::closing, this, [this] {
        flushEdits();
        m_sessionClosed = true;
    });
}

ResearchQuestionsState::~ResearchQuestionsState()
{
    if (!m_sessionClosed)
        m_detail.flush();
}

void ResearchQuestionsState::loadData()
{
    if (!readAll())
        return;
    const QList<ResearchQuestion> &list = questions();
    const bool listed = m_selectedQuestionID && m_questionModel.rowOf(*m_selectedQuestionID) >= 0;
    if (!listed)
        m_selectedQuestionID = list.isEmpty() ? std::nullopt : std::optional<QUuid>(list.first().id);
    syncDetail();
    emit dataChanged();
    emit selectionChanged();
}

bool ResearchQuestionsState::readAll()
{
    try {
        m_questionModel.reload();
        m_findings = m_session.fetchAllFindings();
        m_memos = m_session.fetchAllResearchMemos();
        QList<FindingEvidence> evidence;
        for (const Finding &finding : std::as_const(m_findings))
            evidence += m_session.fetchEvidence(finding.id);
        m_evidence = evidence;
        m_assignments = m_session.fetchAllCodeAssignments();
        m_segments = m_session.fetchAllSegments();
        m_recordings = m_session.fetchAllRecordings();
    } catch (const std::exception &error) {
        m_loadError = AppAlertError::fromMessage(messageOf(error));
        emit dataChanged();
        emit loadErrorChanged();
        return false;
    }
    return true;
}

void ResearchQuestionsState::changedElsewhere(const ProjectChanges &changes)
{
    // The screen's own writes read back what they changed themselves.
    if (changes.excluding(this).touches(StoreTable::researchQuestion | StoreTable::finding | StoreTable::findingEvidence
                                        | StoreTable::researchMemo | StoreTable::recording | StoreTable::codeAssignment
                                        | StoreTable::segment))
        loadData();
}

void ResearchQuestionsState::probeServer()
{
    if (m_aiEnvironment || m_probe)
        return;
    const QUrl serverUrl = m_serverUrl;
    m_probe = m_session.jobs().start(
        this,
        [serverUrl](const JobContext &context) {
            return waitForModelAnswer(OllamaCodeSuggestionProvider::probeEnvironment(serverUrl), context);
        },
        [this](std::optional<OllamaEnvironment> environment) {
            m_aiEnvironment = std::move(environment);
            emit aiEnvironmentChanged();
        });
}

void ResearchQuestionsState::createQuestion(const QString &question, const QString &focus)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ResearchQuestion created { QUuid::createUuid(), question, focus, now, now };
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.insertResearchQuestion(created);
    } catch (const std::exception &error) {
        failSave(error);
        return;
    }
    loadData();
    select(created.id);
    if (m_navigation.onQuestionsChanged)
        m_navigation.onQuestionsChanged();
}

bool ResearchQuestionsState::saveQuestion(const QuestionDraft &draft)
{
    const int row = m_questionModel.rowOf(draft.id);
    if (row < 0)
        return true;
    ResearchQuestion question = m_questionModel.row(row);
    question.question = draft.question;
    question.focus = draft.focus;
    question.updatedAt = QDateTime::currentDateTimeUtc();
    try {
        const ProjectSession::OwnWrite own(this);
        m_session.updateResearchQuestion(question);
    } catch (const std::exception &error) {
        failSave(error);
        return false;
    }
    // A save made while the detail switches questions must not move the detail: it reloads the lists only.
    if (readAll())
        emit dataChanged();
    if (m_detail.question() && m_detail.question()->id == draft.id) {
        if (const int saved = m_questionModel.rowOf(draft.id); saved >= 0)
            m_detail.showQuestion(m_questionModel.row(saved));
    }
    if (m_navigation.onQuestionsChanged)
        m_navigation.onQuestionsChanged();
    return true;
}

void ResearchQuestionsState::select(const std::optional<QUuid> &questionID)
{
    if (questionID == m_selectedQuestionID)
        return;
    m_selectedQuestionID = questionID;
    syncDetail();
    emit selectionChanged();
}

void ResearchQuestionsState::requestDeleteSelected()
{
    if (!m_detail.question())
        return;
    m_pendingDeleteQuestion = m_detail.question();
    emit pendingDeleteChanged();
}

void ResearchQuestionsState::confirmDelete()
{
    if (!m_pendingDeleteQuestion)
        return;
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

void ResearchQuestionsState::flushEdits()
{
    if (!m_sessionClosed)
        m_detail.flush();
}

std::optional<ResearchQuestion> ResearchQuestionsState::selectedQuestion() const
{
    if (!m_selectedQuestionID)
        return std::nullopt;
    const int row = m_questionModel.rowOf(*m_selectedQuestionID);
    if (row < 0)
        return std::nullopt;
    return m_questionModel.row(row);
}

QList<Finding> ResearchQuestionsState::findings(const ResearchQuestion &question) const
{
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

QuestionReadingPulse ResearchQuestionsState::readingPulse(const ResearchQuestion &question) const
{
    return QuestionReadingPulse::build(question, m_findings, m_evidence, m_assignments, m_segments, m_recordings);
}

QString ResearchQuestionsState::railCounts(const ResearchQuestion &question) const
{
    const QuestionReadingPulse pulse = readingPulse(question);
    return countLabel(int(pulse.findings().size()), tr("finding")) + QStringLiteral(" · ")
        + countLabel(pulse.evidenceCount(), tr("excerpt"));
}

std::optional<QString> ResearchQuestionsState::synthesisModel() const
{
    return m_aiEnvironment ? m_aiEnvironment->preferredSuggestionModel() : std::nullopt;
}

bool ResearchQuestionsState::canSynthesize() const
{
    const std::optional<ResearchQuestion> question = selectedQuestion();
    return question && readingPulse(*question).evidenceCount() >= 3;
}

ResearchQuestionsState::SynthesisOffer ResearchQuestionsState::synthesisOffer() const
{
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

std::unique_ptr<SynthesisReviewState> ResearchQuestionsState::makeSynthesisReview()
{
    const std::optional<ResearchQuestion> question = selectedQuestion();
    const std::optional<QString> model = synthesisModel();
    if (!question || !model)
        return nullptr;
    auto review = std::make_unique<SynthesisReviewState>(m_session, *question, *model, m_serverUrl);
    SynthesisReviewState::Callbacks callbacks;
    callbacks.onOpenSegment = m_navigation.onOpenSegment;
    callbacks.onDecisionsChanged = [this] {
        loadData();
        if (m_navigation.onQuestionsChanged)
            m_navigation.onQuestionsChanged();
    };
    callbacks.onAcceptedFinding = [this](const QUuid &findingID) {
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
    if (const std::optional<ResearchQuestion> question = selectedQuestion())
        m_detail.showQuestion(*question);
    else
        m_detail.leave();
}

void ResearchQuestionsState::failSave(const std::exception &error)
{
    m_saveError = AppAlertError::fromMessage(messageOf(error));
    emit saveErrorChanged();
}
