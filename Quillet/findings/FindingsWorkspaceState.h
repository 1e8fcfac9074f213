#pragma once

#include "AttachedEvidence.h"
#include "EvidenceOption.h"
#include "EvidenceSelectionContext.h"
#include "EvidenceSources.h"
#include "FindingDraft.h"
#include "FindingEditorState.h"
#include "FindingEvidenceSummary.h"

#include "app/AppAlertError.h"

#include <BrevaneModel/AutosaveTimer.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/StudyFrame.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class FindingListModel;
class ProjectChanges;
class ProjectSession;

// The findings workspace: the project's findings in the rail, the selected finding in the autosaving editor with
// its evidence resolved for display, and every write of the screen (findings, evidence links) through the session.
// Read failures show under "Couldn't Read Findings" and write failures under "Couldn't Save Finding"; the previous
// state survives either. Changes announced by other screens are read again as they come.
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
    FindingListModel &findingsModel() const { return *m_findingsModel; }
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
    QList<EvidenceOption> evidenceOptions() const;
    EvidenceSelectionContext evidenceSelectionContext() const;
    bool canAddEvidence() const { return !evidenceOptions().isEmpty(); }

    // Reads every row the screen shows, in a fixed order; the first failure stops it and keeps what came before.
    void loadData();
    void loadEvidence();
    // Moves the rail's selection. The editor first saves its pending edits to the previous finding; when that save
    // is refused the selection stays where it is (the alert and "Not saved" show) and false is returned.
    bool select(const std::optional<QUuid> &findingId);
    // Saves what the editor holds now (before the screen goes or the project closes).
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
    void setPresentingEvidencePicker(bool isPresenting);
    // Closing the queue reads everything again: it may have linked excerpts to any finding.
    void setPresentingEvidenceReviewQueue(bool isPresenting);
    void setEditingEvidence(const std::optional<FindingEvidence> &link);

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissLoadError();
    void dismissSaveError();

signals:
    void selectionChanged();
    void evidenceChanged();
    void materialChanged();
    void studyFrameChanged();
    void researchQuestionsChanged();
    void presentationChanged();
    void loadErrorChanged();
    void saveErrorChanged();

private:
    void findingsReloaded();
    void applyChanges(const ProjectChanges &changes);
    void reloadQuietly(const std::function<void()> &read);
    void fail(std::optional<AppAlertError> &alert, const std::exception &error);
    void showSelectionInEditor();

    QPointer<ProjectSession> m_session;
    std::optional<QUuid> m_initialFindingID;
    OpenSegment m_onOpenSegment;
    FindingListModel *m_findingsModel;
    FindingEditorState *m_editor;
    QList<FindingEvidence> m_evidence;
    EvidenceSources m_sources;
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
    // A draft an earlier visit could not store, taken back on the first load.
    std::optional<FindingDraft> m_adoptedDraft;
};
