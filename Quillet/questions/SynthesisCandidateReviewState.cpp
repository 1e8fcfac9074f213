/*
 * Drives the review of one question's drafted findings: it shows the pending drafts already stored
 * or runs a local model for new ones, then records the decision on each. A run gathers the
 * question's evidence, hands it to the provider, stores the resulting drafts and only then shows
 * them. The queue, the selected ID and the decision fields are shared by both paths, and the
 * fields are refilled from the selected draft, so queue and selection have to be set before them.
 * Views learn of changes through signals, and the surrounding window through optional callbacks.
 */
#include "SynthesisCandidateReviewState.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "design/CountLabel.h"

#include <BrevaneAI/OllamaEvidenceSynthesisProvider.h>
#include <BrevaneModel/GraphemeText.h>

#include <QDateTime>

#include <cmath>

namespace {

using Input = ResearchQuestionEvidenceSynthesisInput;

// Everything synthesis is given for one question: the question's thread (its findings, their evidence and the
// excerpts it cites) with the names and case labels the excerpts are shown under. Read on the job runner.
Input aggregateInput(const BrevaneDatabase &store, const ResearchQuestion &question)
{
    // Only the thread is limited to this question. The codes, recordings and interview profiles
    // passed on below are fetched for the whole store, so that names and labels can be looked up.
    const QuestionThread thread = store.fetchQuestionThread(question.id);
    QList<FindingEvidence> evidence;
    QList<CodeAssignment> assignments;
    QList<Segment> lines;
    // Every link is kept, but a link without an excerpt adds no assignment or line, so evidence
    // can be longer than the other two lists and must not be matched to them by index.
    for (const ThreadEvidence &item : thread.evidence) {
        evidence.append(item.link);
        if (item.excerpt) {
            assignments.append(item.excerpt->assignment);
            lines.append(item.excerpt->line);
        }
    }
    return Input(question, thread.findings, evidence, assignments, store.fetchAllCodes(), lines,
                 store.fetchAllRecordings(), {}, store.fetchAllInterviewProfiles());
}

// One excerpt per coded excerpt; when a question links the same excerpt to two findings, the first is kept (the
// fields shown are the same).
QHash<QUuid, Input::EvidenceExcerpt> excerptLookup(const Input &input)
{
    // The contains test matters because inserting into a QHash under an existing key would replace
    // the value, keeping the last excerpt instead of the first.
    QHash<QUuid, Input::EvidenceExcerpt> lookup;
    for (const Input::EvidenceExcerpt &excerpt : input.excerpts) {
        if (!lookup.contains(excerpt.assignmentId))
            lookup.insert(excerpt.assignmentId, excerpt);
    }
    return lookup;
}

// Keeps the result beside the input it was drawn from, because the drafts cite excerpts by
// assignment ID and those IDs are resolved against this same input.
struct RunOutcome
{
    Input input;
    EvidenceSynthesisResult result;
};

// What the review opens on: the question's material and its stored drafts.
struct Existing
{
    Input input;
    QList<SynthesisCandidate> candidates;
};

} // namespace

// Construction only stores its arguments. Nothing is read or drafted until loadExisting or
// startRun is called.
SynthesisCandidateReviewState::SynthesisCandidateReviewState(ProjectSession &session, ResearchQuestion question,
                                                             QString model, QUrl serverUrl, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_question(std::move(question))
    , m_model(std::move(model))
    , m_serverUrl(std::move(serverUrl))
{ }

// The run is a child of this state: it is cancelled here and delivers nothing more.
SynthesisCandidateReviewState::~SynthesisCandidateReviewState() = default;

// Opens the review on stored drafts if any are still pending, and otherwise goes straight on to a
// first run. A failed read ends in the failed phase and starts no run.
void SynthesisCandidateReviewState::loadExisting()
{
    // Copied so that the read on the job runner holds its own question and does not touch this
    // object.
    const ResearchQuestion question = m_question;
    m_load.start(
        m_session, this,
        [question](const BrevaneDatabase &store) {
            return Existing { aggregateInput(store, question), store.fetchSynthesisCandidates(question.id) };
        },
        [this](const Existing &existing) {
            m_excerptsByID = excerptLookup(existing.input);
            // Drafts already accepted or dismissed stay in the store but do not return to the
            // queue. If all three stored drafts were decided, pending is empty and a new run
            // starts.
            QList<SynthesisCandidate> pending;
            for (const SynthesisCandidate &candidate : existing.candidates) {
                if (candidate.status == SynthesisCandidate::Status::pending)
                    pending.append(candidate);
            }
            if (pending.isEmpty()) {
                // False because there is nothing pending to replace: the new drafts are simply
                // inserted beside the decided ones.
                startRun(false);
                return;
            }
            m_candidates = pending;
            m_selectedCandidateID = pending.first().id;
            resetDecisionFields();
            setPhase(Phase::reviewing);
            emit candidatesChanged();
            emit selectionChanged();
        },
        [this](const QString &message) { setPhase(Phase::failed, message); });
}

// Starts a drafting run, cancelling one already in flight. With replacePending the new batch takes
// the place of the question's pending drafts in the store, but only once the run has succeeded, so
// a failed or cancelled run leaves the stored ones as they were.
void SynthesisCandidateReviewState::startRun(bool replacePending)
{
    // A run started while the stored drafts are still being read replaces what that read would show.
    m_load.cancel();
    if (m_run)
        m_run->cancel();
    m_runReplacesPending = replacePending;
    // The queue and selection are emptied before any signal goes out, so a view reacting to the
    // running phase does not still find the previous drafts. It also means that a run ending
    // without drafts leaves an empty queue.
    m_candidates.clear();
    m_selectedCandidateID.reset();
    m_progressText = tr("Drafting candidates locally with %1. Nothing leaves this computer.").arg(m_model);
    setPhase(Phase::running);
    emit candidatesChanged();
    emit selectionChanged();
    emit progressChanged();

    // The store, provider, question and texts are taken as local copies here, so the reading and
    // drafting steps can work without reaching into this object.
    const BrevaneDatabase store = m_session.storeForJobs();
    const OllamaEvidenceSynthesisProvider provider
        = OllamaEvidenceSynthesisProvider(m_model, m_serverUrl).withRequestTimeout(m_requestTimeout);
    const ResearchQuestion question = m_question;
    const QString readingText = tr("Reading the evidence linked to this question…");
    const QString draftingText = m_progressText;
    // The steps run in order: read the input, ask the provider, pair input with result, and
    // deliver. Only the delivery step captures this object, so only there may its members be
    // changed.
    m_run = m_session.startRequest(
        this,
        [store, question, readingText](const JobContext &context) {
            context.reportProgress(0.05, readingText);
            return aggregateInput(store, question);
        },
        [provider, draftingText](const Input &input, const JobContext &context) {
            // Too little material is answered with a finished future, so the model is never asked.
            // The answer then takes the same route as a real result and is sorted out by its kind
            // in the delivery step.
            if (!input.hasSufficientMaterial())
                return QtFuture::makeReadyFuture(EvidenceSynthesisResult::insufficientMaterial(
                    SynthesisCandidateReviewState::insufficientMaterialMessage(input)));
            context.reportProgress(0.2, draftingText);
            return provider.synthesizeFindings(input, maxCandidates);
        },
        [](Input input, EvidenceSynthesisResult result, const JobContext &) {
            return RunOutcome { std::move(input), std::move(result) };
        },
        [this, replacePending](RunOutcome outcome) {
            // Set before the phase or selection is announced, because views resolve a draft's
            // citations through excerpt() when those signals arrive.
            m_excerptsByID = excerptLookup(outcome.input);
            switch (outcome.result.kind) {
            case EvidenceSynthesisResult::Kind::InsufficientMaterial:
                setPhase(Phase::insufficientMaterial, outcome.result.message);
                return;
            case EvidenceSynthesisResult::Kind::NoTrustworthyCandidates:
                setPhase(Phase::noTrustworthyCandidates);
                return;
            case EvidenceSynthesisResult::Kind::Candidates:
                break;
            }
            // Read once so that all drafts of the batch carry the same creation time.
            const QDateTime createdAt = QDateTime::currentDateTimeUtc();
            QList<SynthesisCandidate> batch;
            for (const EvidenceSynthesisCandidateDraft &draft : std::as_const(outcome.result.drafts)) {
                SynthesisCandidate candidate;
                candidate.id = QUuid::createUuid();
                candidate.researchQuestionId = m_question.id;
                candidate.claim = draft.claim;
                candidate.uncertainty = draft.uncertainty;
                for (const EvidenceSynthesisCandidateDraft::Citation &citation : draft.citations)
                    candidate.evidenceLinks.append({ citation.assignmentId, citation.role });
                candidate.model = m_model;
                candidate.promptHash = outcome.result.promptHash;
                candidate.rawResponse = outcome.result.rawResponse;
                candidate.status = SynthesisCandidate::Status::pending;
                candidate.createdAt = createdAt;
                batch.append(candidate);
            }
            // The batch is stored before it is shown. If storing throws, the queue stays empty as
            // startRun left it, and no draft appears that could not later be accepted or dismissed
            // by its ID.
            try {
                if (replacePending)
                    m_session.replacePendingSynthesisCandidates(m_question.id, batch);
                else
                    m_session.insertSynthesisCandidates(batch);
            } catch (const std::exception &error) {
                setPhase(Phase::failed, QString::fromUtf8(error.what()));
                return;
            }
            m_candidates = batch;
            m_selectedCandidateID = batch.isEmpty() ? std::nullopt : std::optional<QUuid>(batch.first().id);
            resetDecisionFields();
            setPhase(Phase::reviewing);
            emit candidatesChanged();
            emit selectionChanged();
            if (m_callbacks.onDecisionsChanged)
                m_callbacks.onDecisionsChanged();
        });
    Job *run = m_run;
    connect(run, &Job::progressed, this, [this](double, const QString &text) {
        // A report without text keeps the last sentence on screen; the fraction is not used here.
        if (!text.isEmpty()) {
            m_progressText = text;
            emit progressChanged();
        }
    });
    // The client's errors carry their own sentence (the server did not answer in time, was not reachable, or
    // answered unexpectedly); a store error its own.
    connect(run, &Job::failed, this, [this, run](const QString &message) {
        // A failure from a run that has since been replaced is ignored, as m_run then points to
        // the newer job and its phase must not be overwritten.
        if (run == m_run)
            setPhase(Phase::failed, message);
    });
}

// Accepts the selected draft under the typed title, or one derived from the drafted claim. The
// store is changed first: if that throws, the draft stays queued with the typed title, claim and
// note intact for another try.
void SynthesisCandidateReviewState::acceptSelected()
{
    const std::optional<SynthesisCandidate> candidate = selectedCandidate();
    if (!candidate)
        return;
    const QString title = acceptanceTitle(m_findingTitle, candidate->claim);
    // The claim is passed on only if its trimmed text differs from the draft's, so nullopt tells
    // the session that the drafted wording stands.
    const QString trimmedClaim = m_editedClaim.trimmed();
    const std::optional<QString> editedClaim
        = trimmedClaim == candidate->claim ? std::nullopt : std::optional<QString>(trimmedClaim);
    Finding finding;
    try {
        finding = m_session.acceptSynthesisCandidate(candidate->id, title, editedClaim, m_decisionNote.trimmed(),
                                                     QDateTime::currentDateTimeUtc());
    } catch (const std::exception &error) {
        failDecision(error);
        return;
    }
    // The candidate is a copy, so its ID remains valid while the matching entry is removed from
    // the queue.
    m_candidates.removeIf([&](const SynthesisCandidate &queued) { return queued.id == candidate->id; });
    emit candidatesChanged();
    selectLastAfterDecision();
    // Last: the window may leave this screen for the new finding.
    if (m_callbacks.onAcceptedFinding)
        m_callbacks.onAcceptedFinding(finding.id);
}

void SynthesisCandidateReviewState::dismissSelected()
{
    const std::optional<SynthesisCandidate> candidate = selectedCandidate();
    if (!candidate)
        return;
    try {
        m_session.dismissSynthesisCandidate(candidate->id, m_decisionNote.trimmed(), QDateTime::currentDateTimeUtc());
    } catch (const std::exception &error) {
        failDecision(error);
        return;
    }
    m_candidates.removeIf([&](const SynthesisCandidate &queued) { return queued.id == candidate->id; });
    emit candidatesChanged();
    selectLastAfterDecision();
    if (m_callbacks.onDecisionsChanged)
        m_callbacks.onDecisionsChanged();
}

void SynthesisCandidateReviewState::select(const std::optional<QUuid> &candidateID)
{
    if (candidateID == m_selectedCandidateID)
        return;
    // Reached only for a real change of selection. Selecting the current draft again returns
    // above, since the reset below would wipe a title or note already typed.
    m_selectedCandidateID = candidateID;
    resetDecisionFields();
    emit selectionChanged();
}

void SynthesisCandidateReviewState::setFindingTitle(const QString &title)
{
    // An unchanged value emits nothing, so a view that writes the field back on fieldsChanged does
    // not set off an endless round. The two setters below keep the same rule.
    if (title == m_findingTitle)
        return;
    m_findingTitle = title;
    emit fieldsChanged();
}

void SynthesisCandidateReviewState::setEditedClaim(const QString &claim)
{
    if (claim == m_editedClaim)
        return;
    m_editedClaim = claim;
    emit fieldsChanged();
}

void SynthesisCandidateReviewState::setDecisionNote(const QString &note)
{
    if (note == m_decisionNote)
        return;
    m_decisionNote = note;
    emit fieldsChanged();
}

void SynthesisCandidateReviewState::dismissDecisionError()
{
    m_decisionError.reset();
    emit decisionErrorChanged();
}

void SynthesisCandidateReviewState::openExcerpt(const EvidenceExcerpt &excerpt) const
{
    if (m_callbacks.onOpenSegment)
        m_callbacks.onOpenSegment(excerpt.recordingId, excerpt.segmentId);
}

// Returns nullopt for a citation whose assignment was not in the input last read, so callers must
// handle a missing excerpt.
std::optional<SynthesisCandidateReviewState::EvidenceExcerpt>
SynthesisCandidateReviewState::excerpt(const QUuid &assignmentID) const
{
    const auto found = m_excerptsByID.constFind(assignmentID);
    if (found == m_excerptsByID.cend())
        return std::nullopt;
    return *found;
}

// Looks the ID up on each call and returns a copy. The result is empty when nothing is selected
// and also when the selected ID is no longer queued.
std::optional<SynthesisCandidate> SynthesisCandidateReviewState::selectedCandidate() const
{
    if (!m_selectedCandidateID)
        return std::nullopt;
    for (const SynthesisCandidate &candidate : m_candidates) {
        if (candidate.id == *m_selectedCandidateID)
            return candidate;
    }
    return std::nullopt;
}

// A typed title wins unless it is blank. Otherwise the claim serves: one of 60 characters, as
// GraphemeText counts them, is used whole, while one of 61 is cut to its first 60 plus an
// ellipsis.
QString SynthesisCandidateReviewState::acceptanceTitle(const QString &typedTitle, const QString &claim)
{
    const QString typed = typedTitle.trimmed();
    if (!typed.isEmpty())
        return typed;
    if (GraphemeText::count(claim) <= 60)
        return claim;
    return GraphemeText::slice(claim, 0, 60) + QStringLiteral("…");
}

// Cuts like acceptanceTitle but at 40, so for a longer claim the placeholder shows less than the
// title that leaving the field blank would store.
QString SynthesisCandidateReviewState::titlePlaceholder(const QString &claim)
{
    if (GraphemeText::count(claim) <= 40)
        return claim;
    return GraphemeText::slice(claim, 0, 40) + QStringLiteral("…");
}

QString SynthesisCandidateReviewState::timecode(double seconds)
{
    // Finiteness is tested first because converting NaN or infinity to an integer is undefined;
    // these and negative times give 0:00. Fractions are dropped and minutes do not roll over into
    // hours: 75.9 becomes 1:15 and 3725 becomes 62:05.
    const double whole = std::isfinite(seconds) ? std::max(0.0, std::floor(seconds)) : 0.0;
    const qint64 total = qint64(whole);
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

QString SynthesisCandidateReviewState::insufficientMaterialMessage(const ResearchQuestionEvidenceSynthesisInput &input)
{
    const int excerpts = int(input.excerpts.size());
    const int cases = int(input.representedRecordingIDs.size());
    const QString holding
        = tr("This question currently has %1 across %2.")
              .arg(countLabel(excerpts, tr("linked excerpt")), countLabel(cases, tr("represented case")));
    // The excerpt shortage is tested first, so a question short of both excerpts and cases is told
    // about excerpts only.
    if (excerpts < Input::minimumExcerptCount)
        return holding
            + tr(" Synthesis needs at least %1 accepted excerpts linked to this question's findings. Link "
                 "evidence in the Findings workspace first.")
                  .arg(Input::minimumExcerptCount);
    // Enough excerpts, too few interviews: saying "link more excerpts" would send the researcher the wrong way.
    const qint64 caseCount = qint64(cases) + input.openCaseCount;
    return holding
        + tr(" Synthesis needs accepted excerpts from at least %1 interview cases. Link evidence from "
             "another interview in the Findings workspace first.")
              .arg(std::min<qint64>(2, caseCount));
}

QString SynthesisCandidateReviewState::excerptCount(const SynthesisCandidate &candidate)
{
    return countLabel(int(candidate.evidenceLinks.size()), tr("excerpt"));
}

QString SynthesisCandidateReviewState::roleCounts(const SynthesisCandidate &candidate)
{
    // Any role other than supports is counted as complicates, so the two numbers always add up to
    // the number of links: two supporting links and one other give 2 and 1.
    int supports = 0;
    int complicates = 0;
    for (const SynthesisCandidate::EvidenceLink &link : candidate.evidenceLinks)
        (link.role == SynthesisCandidate::EvidenceRole::supports ? supports : complicates) += 1;
    return tr("%1 supports · %2 complicates").arg(supports).arg(complicates);
}

void SynthesisCandidateReviewState::setPhase(Phase phase, const QString &message)
{
    // Phase and message are both set before the signal, so a listener reads a matching pair.
    m_phase = phase;
    m_phaseMessage = message;
    emit phaseChanged();
}

// Refills the fields for the current selection: the claim starts as drafted, title and note start
// blank. It depends on the queue and selected ID being up to date; with no selected draft the
// claim is blank too.
void SynthesisCandidateReviewState::resetDecisionFields()
{
    const std::optional<SynthesisCandidate> candidate = selectedCandidate();
    m_findingTitle.clear();
    m_editedClaim = candidate ? candidate->claim : QString();
    m_decisionNote.clear();
    emit fieldsChanged();
}

void SynthesisCandidateReviewState::selectLastAfterDecision()
{
    // The selection moves to the end of the queue, not to the neighbour: deciding A in A, B, C
    // selects C. After the last decision nothing is selected and the phase stays as it was.
    m_selectedCandidateID = m_candidates.isEmpty() ? std::nullopt : std::optional<QUuid>(m_candidates.last().id);
    resetDecisionFields();
    emit selectionChanged();
}

// Records the error apart from the phase, so a failed decision leaves the review open with its
// queue and selection.
void SynthesisCandidateReviewState::failDecision(const std::exception &error)
{
    m_decisionError = AppAlertError::fromMessage(QString::fromUtf8(error.what()));
    emit decisionErrorChanged();
}
