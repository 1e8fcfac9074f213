#pragma once

#include "app/AppAlertError.h"
#include "app/JobRunner.h"
#include "app/LatestRead.h"

#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/ResearchQuestionEvidenceSynthesisInput.h>
#include <BrevaneModel/SynthesisCandidate.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class ProjectSession;

// The review of the findings the local model drafts from one question's linked evidence: the stored undecided
// drafts, or a new run when there are none; each draft is accepted as a finding or dismissed, and both decisions
// stay in the store as the audit trail.
//
// The drafts and the question's material are read on the job runner, the phase staying idle until they arrive. A
// run reads the question's material and asks the model on the job runner; its batch is stored back on the GUI
// thread. A run that fails, is cancelled or is closed mid-way changes nothing in the store: "Run Again" replaces
// the undecided drafts only in the write that stores the new batch.
class SynthesisCandidateReviewState : public QObject
{
    Q_OBJECT

public:
    using EvidenceExcerpt = ResearchQuestionEvidenceSynthesisInput::EvidenceExcerpt;

    enum class Phase { idle = 1, running, reviewing, insufficientMaterial, noTrustworthyCandidates, failed };

    struct Callbacks
    {
        std::function<void(const QUuid &, const QUuid &)> onOpenSegment;
        std::function<void(const QUuid &)> onAcceptedFinding;
        std::function<void()> onDecisionsChanged;
    };

    static constexpr int maxCandidates = 5;

    SynthesisCandidateReviewState(ProjectSession &session, ResearchQuestion question, QString model, QUrl serverUrl,
                                  QObject *parent = nullptr);
    ~SynthesisCandidateReviewState() override;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Tests cannot wait two minutes for a silent server.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

    // Reads the stored undecided drafts and shows them, or starts a run when there are none.
    void loadExisting();
    // With `replacePending`, the new batch takes the place of the undecided drafts when it is stored.
    void startRun(bool replacePending);
    // "Try Again" after a run that failed or drafted nothing trustworthy: the same run once more, so a failed
    // "Run Again" still replaces the undecided drafts when its retry stores a batch.
    void tryAgain() { startRun(m_runReplacesPending); }
    void acceptSelected();
    void dismissSelected();
    void select(const std::optional<QUuid> &candidateID);
    void setFindingTitle(const QString &title);
    void setEditedClaim(const QString &claim);
    void setDecisionNote(const QString &note);
    void dismissDecisionError();
    // "Open in Transcript" of a cited excerpt.
    void openExcerpt(const EvidenceExcerpt &excerpt) const;

    const ResearchQuestion &question() const { return m_question; }
    const QString &model() const { return m_model; }
    Phase phase() const { return m_phase; }
    // The explanation of insufficientMaterial and failed.
    const QString &phaseMessage() const { return m_phaseMessage; }
    const QString &progressText() const { return m_progressText; }
    const QList<SynthesisCandidate> &candidates() const { return m_candidates; }
    const QHash<QUuid, EvidenceExcerpt> &excerptsByID() const { return m_excerptsByID; }
    std::optional<EvidenceExcerpt> excerpt(const QUuid &assignmentID) const;
    const std::optional<QUuid> &selectedCandidateID() const { return m_selectedCandidateID; }
    std::optional<SynthesisCandidate> selectedCandidate() const;
    const QString &findingTitle() const { return m_findingTitle; }
    const QString &editedClaim() const { return m_editedClaim; }
    const QString &decisionNote() const { return m_decisionNote; }
    bool canAccept() const { return !m_editedClaim.trimmed().isEmpty(); }
    const std::optional<AppAlertError> &decisionError() const { return m_decisionError; }

    // The finding's title when the researcher typed none: the claim, cut to 60 characters and "…".
    static QString acceptanceTitle(const QString &typedTitle, const QString &claim);
    // The title field's placeholder: the claim cut to 40 characters and "…".
    static QString titlePlaceholder(const QString &claim);
    // Whole minutes and two-digit seconds, rounded down; negative and non-finite starts read 0:00.
    static QString timecode(double seconds);
    // Why synthesis was not asked for: too few excerpts, or too few interviews among them.
    static QString insufficientMaterialMessage(const ResearchQuestionEvidenceSynthesisInput &input);
    // "2 excerpts", "2 supports · 1 complicates" for a queue row.
    static QString excerptCount(const SynthesisCandidate &candidate);
    static QString roleCounts(const SynthesisCandidate &candidate);

signals:
    void phaseChanged();
    void candidatesChanged();
    void selectionChanged();
    void fieldsChanged();
    void decisionErrorChanged();
    void progressChanged();

private:
    void setPhase(Phase phase, const QString &message = {});
    void resetDecisionFields();
    void selectLastAfterDecision();
    void failDecision(const std::exception &error);

    ProjectSession &m_session;
    ResearchQuestion m_question;
    QString m_model;
    QUrl m_serverUrl;
    std::chrono::milliseconds m_requestTimeout { 120'000 };
    Callbacks m_callbacks;
    Phase m_phase = Phase::idle;
    QString m_phaseMessage;
    QString m_progressText;
    QList<SynthesisCandidate> m_candidates;
    QHash<QUuid, EvidenceExcerpt> m_excerptsByID;
    std::optional<QUuid> m_selectedCandidateID;
    QString m_findingTitle;
    QString m_editedClaim;
    QString m_decisionNote;
    std::optional<AppAlertError> m_decisionError;
    LatestRead m_load;
    QPointer<Job> m_run;
    bool m_runReplacesPending = false;
};
