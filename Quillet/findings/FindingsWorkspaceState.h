#pragma once

#include "AttachedEvidence.h"
#include "EvidenceOption.h"
#include "EvidenceSelectionContext.h"
#include "EvidenceSources.h"
#include "FindingDraft.h"
#include "FindingEditorState.h"
#include "FindingEvidenceSummary.h"
#include "FindingsRowsModel.h"

#include "app/AppAlertError.h"
#include "app/KeptDrafts.h"
#include "app/LatestRead.h"

#include <BrevaneModel/AutosaveTimer.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/StudyFrame.h>

#include <QFlags>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ProjectChanges;
class ProjectSession;

// The findings workspace: the project's findings in the rail, the selected finding in the autosaving editor with
// its evidence resolved for display, and every write of the screen (findings, evidence links) through the session.
// Read failures show under "Couldn't Read Findings" and write failures under "Couldn't Save Finding"; the previous
// state survives either.
//
// It reads on the job runner, never on the GUI thread, and keeps only what it shows: the findings, the evidence
// links of every finding with the excerpts they cite (lines without word timings), the names those excerpts'
// sources use (recordings, speakers, codes, profiles), the questions and the study frame; never the corpus. So
// moving the selection reads nothing. What the evidence picker offers is read when the picker opens and dropped
// when it closes. The screen's own writes update what it shows at once; what others write is read again, part by
// part, as the session announces it.
class FindingsWorkspaceState : public QObject
{
    Q_OBJECT

public:
    using OpenSegment = std::function<void(const QUuid &recordingId, const QUuid &segmentId)>;

    FindingsWorkspaceState(ProjectSession &session, std::optional<QUuid> initialFindingID, OpenSegment onOpenSegment,
                           std::unique_ptr<AutosaveTimer> autosaveTimer = AutosaveTimer::createDefault(),
                           QObject *parent = nullptr);
    // Saves what the editor still holds, while the project is open.
    ~FindingsWorkspaceState() override;

    // None once the project has closed.
    ProjectSession *session() const;
    FindingsRowsModel<Finding> &findingsModel() const { return *m_findingsModel; }
    FindingEditorState &editor() const { return *m_editor; }

    const QList<Finding> &findings() const;
    const QList<FindingEvidence> &evidence() const { return m_evidence; }
    const EvidenceSources &sources() const { return m_sources; }
    const QList<ResearchQuestion> &researchQuestions() const { return m_researchQuestions; }
    const StudyFrame &studyFrame() const { return m_studyFrame; }
    const std::optional<QUuid> &selectedFindingId() const { return m_selectedFindingId; }
    std::optional<Finding> selectedFinding() const;
    std::optional<ResearchQuestion> researchQuestion(const Finding &finding) const;
    // The rail's question line: "Q · <question>", or "Cross-cutting" when the question does not resolve.
    QString questionLine(const Finding &finding) const;

    QList<AttachedEvidence> attachedEvidence() const;
    FindingEvidenceSummary evidenceSummary() const;
    // What the evidence picker offers the selected finding: read when the picker is presented, empty otherwise.
    const QList<EvidenceOption> &evidenceOptions() const { return m_evidenceOptions; }
    bool isLoadingEvidenceOptions() const { return m_optionsRead.isRunning(); }
    EvidenceSelectionContext evidenceSelectionContext() const;
    // Whether the picker would offer anything: some accepted excerpt the selected finding does not cite yet.
    bool canAddEvidence() const;

    // Reads every row the screen shows on the job runner, in a fixed order; the first failure stops it and keeps
    // what came before. Once read (and the read did not fail) the selection is fixed.
    void loadData();
    // The first load is under way: nothing is known yet, not even that there are no findings.
    bool isLoading() const { return !m_hasLoaded; }
    // The selected finding's links, from those read for every finding.
    void loadEvidence();
    // Moves the rail's selection. The editor first saves its pending edits to the previous finding; when that save
    // is refused (the alert shows) the selection moves all the same, the draft set aside until its finding is shown
    // again, and false is returned.
    bool select(const std::optional<QUuid> &findingId);
    // Saves what the editor holds now and the drafts set aside (before the screen goes or the project closes);
    // false when some save was refused.
    bool flushEdits();

    void createFinding(const QString &title, const QString &claim, const std::optional<QUuid> &researchQuestionId,
                       Finding::Status status);
    // The editor's autosave target: writes the finding the draft names, whatever is selected now.
    bool saveFinding(const FindingDraft &draft);
    void requestDelete(const Finding &finding);
    const std::optional<Finding> &pendingDeleteFinding() const { return m_pendingDeleteFinding; }
    void confirmDelete();
    void cancelDelete();

    void addEvidence(const EvidenceOption &option, FindingEvidence::Role role, const QString &note);
    void updateEvidence(const FindingEvidence &link, FindingEvidence::Role role, const QString &note);
    void removeEvidence(const FindingEvidence &link);
    // Opens the excerpt in its transcript; a missing source does nothing.
    void openEvidence(const AttachedEvidence &item) const;
    void openSegment(const QUuid &recordingId, const QUuid &segmentId) const;

    bool isPresentingNewFinding() const { return m_isPresentingNewFinding; }
    bool isPresentingEvidencePicker() const { return m_isPresentingEvidencePicker; }
    bool isPresentingEvidenceReviewQueue() const { return m_isPresentingEvidenceReviewQueue; }
    const std::optional<FindingEvidence> &editingEvidence() const { return m_editingEvidence; }
    void setPresentingNewFinding(bool isPresenting);
    // Presenting reads what the picker offers (evidenceOptionsChanged() once read); closing drops it.
    void setPresentingEvidencePicker(bool isPresenting);
    // The links the queue makes reach this screen as the session announces them, like every other writer's.
    void setPresentingEvidenceReviewQueue(bool isPresenting);
    void setEditingEvidence(const std::optional<FindingEvidence> &link);

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissLoadError();
    void dismissSaveError();

signals:
    void loaded();
    void selectionChanged();
    void evidenceChanged();
    void materialChanged();
    void studyFrameChanged();
    void researchQuestionsChanged();
    void presentationChanged();
    void evidenceOptionsChanged();
    void loadErrorChanged();
    void saveErrorChanged();

private:
    // What a read brings, each part on its own: the findings; the links of every finding with the excerpts they
    // cite and the count of accepted excerpts; the names of sources; the questions; the study frame.
    enum class Part { findings = 1 << 0, evidence = 1 << 1, sources = 1 << 2, questions = 1 << 3, project = 1 << 4 };
    Q_DECLARE_FLAGS(Parts, Part)
    struct Read;

    // Reads the parts on the job runner. One read runs at a time; parts asked for meanwhile are read right after
    // it, so every change is read after the write that made it. `reportsFailure` raises the read alert;
    // `fixesSelection` is the load's.
    void requestRead(Parts parts, bool reportsFailure, bool fixesSelection);
    void startRead();
    void deliver(const Read &read);
    void storeBeforeLongRead();
    void readEvidenceOptions();
    void findingsReloaded();
    void applyChanges(const ProjectChanges &changes);
    void fixSelection();
    void setFindings(QList<Finding> findings);
    // A finding this screen just stored goes to the top of the rail, as the store orders them.
    void putFirst(const Finding &finding);
    void afterOwnWrite(Parts parts);
    void fail(std::optional<AppAlertError> &alert, const QString &message);
    void showSelectionInEditor();
    // Drafts the store refused as the researcher moved to another finding or a findings screen went, with what was
    // told of their refusals: shown again with their finding, and tried again as the screen goes and before the
    // project closes. The session's; none once it has closed.
    using Kept = KeptDrafts<FindingDraft>;
    Kept *keptDrafts() const;

    QPointer<ProjectSession> m_session;
    std::optional<QUuid> m_initialFindingID;
    OpenSegment m_onOpenSegment;
    FindingsRowsModel<Finding> *m_findingsModel;
    FindingEditorState *m_editor;
    QList<FindingEvidence> m_evidence;
    QHash<QUuid, QList<FindingEvidence>> m_evidenceByFinding;
    EvidenceSources m_sources;
    qint64 m_acceptedExcerptCount = 0;
    QList<EvidenceOption> m_evidenceOptions;
    LatestRead m_optionsRead;
    QPointer<Job> m_read;
    Parts m_pendingParts;
    bool m_pendingReportsFailure = false;
    bool m_pendingFixesSelection = false;
    bool m_hasLoaded = false;
    QList<ResearchQuestion> m_researchQuestions;
    StudyFrame m_studyFrame;
    std::optional<QUuid> m_selectedFindingId;
    bool m_isPresentingNewFinding = false;
    bool m_isPresentingEvidencePicker = false;
    bool m_isPresentingEvidenceReviewQueue = false;
    std::optional<FindingEvidence> m_editingEvidence;
    std::optional<Finding> m_pendingDeleteFinding;
    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_saveError;
};
