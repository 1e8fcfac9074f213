#include "FindingsWorkspaceState.h"

#include "UnsavedFindingDraft.h"

#include "app/ProjectSession.h"
#include "models/ProjectListModels.h"

#include <BrevaneModel/TextService.h>

#include <utility>

FindingsWorkspaceState::FindingsWorkspaceState(ProjectSession &session, std::optional<QUuid> initialFindingID,
                                               OpenSegment onOpenSegment, std::unique_ptr<AutosaveTimer> autosaveTimer,
                                               QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_initialFindingID(std::move(initialFindingID))
    , m_onOpenSegment(std::move(onOpenSegment))
    , m_findingsModel(new FindingListModel(session, this))
    , m_editor(new FindingEditorState([this](const FindingDraft &draft) { return saveFinding(draft); },
                                      std::move(autosaveTimer), this))
{
    // The rail's model reads the findings again on every other screen's announcement (this screen reloads it after
    // its own writes); the selection and the editor follow it.
    m_findingsModel->stopFollowingSession();
    connect(m_findingsModel, &QAbstractItemModel::modelReset, this, &FindingsWorkspaceState::findingsReloaded);
    connect(m_findingsModel, &QAbstractItemModel::dataChanged, this, &FindingsWorkspaceState::findingsReloaded);
    connect(m_findingsModel, &QAbstractItemModel::rowsRemoved, this, &FindingsWorkspaceState::findingsReloaded);
    connect(m_findingsModel, &QAbstractItemModel::rowsInserted, this, &FindingsWorkspaceState::findingsReloaded);

    connect(&session, &ProjectSession::changed, this, &FindingsWorkspaceState::applyChanges);
    // The project is closing: what the editor holds is stored while the session still works.
    connect(&session, &ProjectSession::closing, this, &FindingsWorkspaceState::flushEdits);
    m_adoptedDraft = UnsavedFindingDraft::take(session);
}

void FindingsWorkspaceState::applyChanges(const ProjectChanges &changes)
{
    if (changes.excluding(this).touches(StoreTable::finding))
        m_findingsModel->refresh();
    // The screen's own evidence writes refresh what it shows themselves, once they are complete.
    if (changes.excluding(this).touches(StoreTable::findingEvidence))
        reloadQuietly([this] {
            m_evidence
                = m_selectedFindingId ? m_session->fetchEvidence(*m_selectedFindingId) : QList<FindingEvidence>();
        });
    if (changes.touches(StoreTable::codeAssignment))
        reloadQuietly([this] { m_sources.setAssignments(m_session->fetchAllCodeAssignments()); });
    if (changes.touches(StoreTable::segment))
        reloadQuietly([this] { m_sources.setSegments(m_session->fetchAllSegments()); });
    if (changes.touches(StoreTable::recording))
        reloadQuietly([this] { m_sources.setRecordings(m_session->fetchAllRecordings()); });
    if (changes.touches(StoreTable::speaker))
        reloadQuietly([this] { m_sources.setSpeakers(m_session->fetchAllSpeakers()); });
    if (changes.touches(StoreTable::code))
        reloadQuietly([this] { m_sources.setCodes(m_session->fetchAllCodes()); });
    if (changes.touches(StoreTable::interviewProfile))
        reloadQuietly([this] { m_sources.setProfiles(m_session->fetchAllInterviewProfiles()); });
    if (changes.touches(StoreTable::researchQuestion)) {
        reloadQuietly([this] { m_researchQuestions = m_session->fetchAllResearchQuestions(); });
        m_editor->setResearchQuestions(m_researchQuestions);
        emit researchQuestionsChanged();
    }
    if (changes.touches(StoreTable::project)) {
        reloadQuietly([this] {
            const std::optional<Project> project = m_session->fetchProject();
            m_studyFrame = project ? project->studyFrame() : StudyFrame();
        });
        emit studyFrameChanged();
    }
}

FindingsWorkspaceState::~FindingsWorkspaceState()
{
    // A draft still refused is kept for the next findings screen rather than dropped.
    if (!flushEdits() && m_session && m_editor->finding())
        UnsavedFindingDraft::keep(*m_session, m_editor->draft());
}

const QList<Finding> &FindingsWorkspaceState::findings() const
{
    return m_findingsModel->rows();
}

std::optional<Finding> FindingsWorkspaceState::selectedFinding() const
{
    if (!m_selectedFindingId)
        return std::nullopt;
    const int position = m_findingsModel->rowOf(*m_selectedFindingId);
    return position < 0 ? std::nullopt : std::optional<Finding>(m_findingsModel->row(position));
}

std::optional<ResearchQuestion> FindingsWorkspaceState::researchQuestion(const Finding &finding) const
{
    if (!finding.researchQuestionId)
        return std::nullopt;
    for (const ResearchQuestion &question : m_researchQuestions)
        if (question.id == *finding.researchQuestionId)
            return question;
    return std::nullopt;
}

QString FindingsWorkspaceState::questionLine(const Finding &finding) const
{
    const std::optional<ResearchQuestion> question = researchQuestion(finding);
    return question ? QStringLiteral("Q \u00B7 ") + question->question : tr("Cross-cutting");
}

QList<AttachedEvidence> FindingsWorkspaceState::attachedEvidence() const
{
    return m_sources.resolve(m_evidence);
}

FindingEvidenceSummary FindingsWorkspaceState::evidenceSummary() const
{
    return FindingEvidenceSummary::of(attachedEvidence());
}

QList<EvidenceOption> FindingsWorkspaceState::evidenceOptions() const
{
    return m_sources.options(m_evidence);
}

EvidenceSelectionContext FindingsWorkspaceState::evidenceSelectionContext() const
{
    const std::optional<Finding> finding = selectedFinding();
    const QList<AttachedEvidence> attached = attachedEvidence();
    EvidenceSelectionContext context;
    context.findingTitle = finding ? finding->title : tr("this finding");
    for (const AttachedEvidence &item : attached)
        if (item.recordingId)
            context.linkedRecordingIDs.insert(*item.recordingId);
    context.totalRecordingCount = m_sources.recordingCount();
    const FindingEvidenceSummary summary = FindingEvidenceSummary::of(attached);
    context.supportCount = summary.supportCount;
    context.complicationCount = summary.complicationCount;
    return context;
}

void FindingsWorkspaceState::loadData()
{
    if (!m_session)
        return;
    ProjectSession &session = *m_session;
    try {
        m_findingsModel->reload();
        m_sources.setAssignments(session.fetchAllCodeAssignments());
        m_sources.setSegments(session.fetchAllSegments());
        m_sources.setRecordings(session.fetchAllRecordings());
        m_sources.setSpeakers(session.fetchAllSpeakers());
        m_sources.setCodes(session.fetchAllCodes());
        m_sources.setProfiles(session.fetchAllInterviewProfiles());
        m_researchQuestions = session.fetchAllResearchQuestions();
        m_editor->setResearchQuestions(m_researchQuestions);
        const std::optional<Project> project = session.fetchProject();
        m_studyFrame = project ? project->studyFrame() : StudyFrame();
    } catch (const std::exception &error) {
        fail(m_loadError, error);
        emit materialChanged();
        emit researchQuestionsChanged();
        return;
    }
    emit materialChanged();
    emit researchQuestionsChanged();
    emit studyFrameChanged();

    if (!m_selectedFindingId) {
        std::optional<QUuid> chosen;
        if (m_initialFindingID && m_findingsModel->rowOf(*m_initialFindingID) >= 0)
            chosen = m_initialFindingID;
        else if (m_adoptedDraft && m_findingsModel->rowOf(m_adoptedDraft->id) >= 0)
            chosen = m_adoptedDraft->id;
        else if (!findings().isEmpty())
            chosen = findings().first().id;
        if (chosen) {
            m_selectedFindingId = chosen;
            emit selectionChanged();
        }
    }
    loadEvidence();
    showSelectionInEditor();
    if (const std::optional<FindingDraft> adopted = std::exchange(m_adoptedDraft, std::nullopt)) {
        // The draft an earlier visit could not store: shown unsaved in the editor and saved again, or, for
        // another finding than the one shown, saved now and kept once more if that is refused too.
        if (adopted->id == m_selectedFindingId)
            m_editor->restore(*adopted);
        else if (!saveFinding(*adopted) && m_session)
            UnsavedFindingDraft::keep(*m_session, *adopted);
    }
}

void FindingsWorkspaceState::loadEvidence()
{
    if (!m_session)
        return;
    if (!m_selectedFindingId) {
        m_evidence.clear();
    } else {
        try {
            m_evidence = m_session->fetchEvidence(*m_selectedFindingId);
        } catch (const std::exception &error) {
            fail(m_loadError, error);
            return;
        }
    }
    m_editor->setEvidence(attachedEvidence());
    emit evidenceChanged();
}

bool FindingsWorkspaceState::select(const std::optional<QUuid> &findingId)
{
    if (findingId == m_selectedFindingId)
        return true;
    if (!m_editor->flush()) {
        // The rail shows the refused move undone.
        emit selectionChanged();
        return false;
    }
    m_selectedFindingId = findingId;
    emit selectionChanged();
    loadEvidence();
    showSelectionInEditor();
    return true;
}

bool FindingsWorkspaceState::flushEdits()
{
    if (!m_session)
        return true;
    return m_editor->flush();
}

void FindingsWorkspaceState::showSelectionInEditor()
{
    m_editor->show(selectedFinding());
    m_editor->setEvidence(attachedEvidence());
}

void FindingsWorkspaceState::findingsReloaded()
{
    // A re-read finding under the same id leaves the editor's fields alone; a finding that went away (deleted on
    // another screen) leaves the pane.
    if (m_editor->finding())
        m_editor->show(selectedFinding());
}

void FindingsWorkspaceState::createFinding(const QString &title, const QString &claim,
                                           const std::optional<QUuid> &researchQuestionId, Finding::Status status)
{
    if (!m_session)
        return;
    // What was typed for the previous finding is stored first, so the new finding is the most recent one.
    m_editor->flush();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Finding finding { QUuid::createUuid(), title, claim, researchQuestionId, status, now, now };
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->insertFinding(finding);
        m_findingsModel->reload();
    } catch (const std::exception &error) {
        fail(m_saveError, error);
        return;
    }
    select(finding.id);
}

bool FindingsWorkspaceState::saveFinding(const FindingDraft &draft)
{
    if (!m_session)
        return false;
    const int position = m_findingsModel->rowOf(draft.id);
    if (position < 0)
        return true;
    Finding finding = m_findingsModel->row(position);
    finding.title = draft.title;
    finding.claim = draft.claim;
    finding.researchQuestionId = draft.researchQuestionID;
    finding.status = draft.status;
    finding.updatedAt = QDateTime::currentDateTimeUtc();
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->updateFinding(finding);
        m_findingsModel->reload();
    } catch (const std::exception &error) {
        fail(m_saveError, error);
        return false;
    }
    return true;
}

void FindingsWorkspaceState::requestDelete(const Finding &finding)
{
    m_pendingDeleteFinding = finding;
    emit presentationChanged();
}

void FindingsWorkspaceState::cancelDelete()
{
    if (!m_pendingDeleteFinding)
        return;
    m_pendingDeleteFinding.reset();
    emit presentationChanged();
}

void FindingsWorkspaceState::confirmDelete()
{
    if (!m_pendingDeleteFinding || !m_session)
        return;
    const Finding finding = *m_pendingDeleteFinding;
    m_pendingDeleteFinding.reset();
    emit presentationChanged();
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->deleteFinding(finding.id);
        m_findingsModel->reload();
    } catch (const std::exception &error) {
        fail(m_saveError, error);
        return;
    }
    select(findings().isEmpty() ? std::nullopt : std::optional<QUuid>(findings().first().id));
}

void FindingsWorkspaceState::addEvidence(const EvidenceOption &option, FindingEvidence::Role role, const QString &note)
{
    if (!m_selectedFindingId || !m_session)
        return;
    const FindingEvidence link {
        QUuid::createUuid(), *m_selectedFindingId, option.assignmentId, role, note, QDateTime::currentDateTimeUtc()
    };
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->addFindingEvidence(link);
    } catch (const std::exception &error) {
        fail(m_saveError, error);
        return;
    }
    loadEvidence();
}

void FindingsWorkspaceState::updateEvidence(const FindingEvidence &link, FindingEvidence::Role role,
                                            const QString &note)
{
    if (!m_session)
        return;
    FindingEvidence changed = link;
    changed.role = role;
    changed.note = note;
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->updateFindingEvidence(changed);
    } catch (const std::exception &error) {
        fail(m_saveError, error);
        return;
    }
    loadEvidence();
}

void FindingsWorkspaceState::removeEvidence(const FindingEvidence &link)
{
    if (!m_session)
        return;
    try {
        const ProjectSession::OwnWrite own(this);
        m_session->deleteFindingEvidence(link.id);
    } catch (const std::exception &error) {
        fail(m_saveError, error);
        return;
    }
    loadEvidence();
}

void FindingsWorkspaceState::openEvidence(const AttachedEvidence &item) const
{
    if (item.recordingId && item.segmentId && m_onOpenSegment)
        m_onOpenSegment(*item.recordingId, *item.segmentId);
}

void FindingsWorkspaceState::openSegment(const QUuid &recordingId, const QUuid &segmentId) const
{
    if (m_onOpenSegment)
        m_onOpenSegment(recordingId, segmentId);
}

void FindingsWorkspaceState::setPresentingNewFinding(bool isPresenting)
{
    if (isPresenting == m_isPresentingNewFinding)
        return;
    m_isPresentingNewFinding = isPresenting;
    emit presentationChanged();
}

void FindingsWorkspaceState::setPresentingEvidencePicker(bool isPresenting)
{
    if (isPresenting == m_isPresentingEvidencePicker)
        return;
    m_isPresentingEvidencePicker = isPresenting;
    emit presentationChanged();
}

void FindingsWorkspaceState::setPresentingEvidenceReviewQueue(bool isPresenting)
{
    if (isPresenting == m_isPresentingEvidenceReviewQueue)
        return;
    m_isPresentingEvidenceReviewQueue = isPresenting;
    emit presentationChanged();
    if (!isPresenting)
        loadData();
}

void FindingsWorkspaceState::setEditingEvidence(const std::optional<FindingEvidence> &link)
{
    if (link == m_editingEvidence)
        return;
    m_editingEvidence = link;
    emit presentationChanged();
}

void FindingsWorkspaceState::dismissLoadError()
{
    if (!m_loadError)
        return;
    m_loadError.reset();
    emit loadErrorChanged();
}

void FindingsWorkspaceState::dismissSaveError()
{
    if (!m_saveError)
        return;
    m_saveError.reset();
    emit saveErrorChanged();
}

void FindingsWorkspaceState::reloadQuietly(const std::function<void()> &read)
{
    if (!m_session)
        return;
    // A change announced by another screen: a failed read keeps what is shown.
    try {
        read();
    } catch (const std::exception &) {
        return;
    }
    m_editor->setEvidence(attachedEvidence());
    emit materialChanged();
    emit evidenceChanged();
}

void FindingsWorkspaceState::fail(std::optional<AppAlertError> &alert, const std::exception &error)
{
    alert = AppAlertError::fromMessage(QString::fromUtf8(error.what()));
    if (&alert == &m_loadError)
        emit loadErrorChanged();
    else
        emit saveErrorChanged();
}

ProjectSession *FindingsWorkspaceState::session() const
{
    return m_session.data();
}
