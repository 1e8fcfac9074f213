#include "FindingsWorkspaceState.h"

#include "app/FreeOnWorker.h"
#include "app/ProjectSession.h"

#include <BrevaneData/BrevaneDatabase.h>

#include <utility>

namespace {

// Stores a finding's draft straight through the session: kept from an earlier visit while the rail is still being
// read, or as the project closes. A finding deleted meanwhile needs nothing. The finding is read in the write's own
// transaction, not on the window's thread beforehand.
bool storeFindingDraft(ProjectSession &session, const FindingDraft &draft)
{
    session.updateFinding(draft.id, [&](Finding &finding) { draft.applyTo(finding); });
    return true;
}

} // namespace

// What one read brought, part by part, up to its first failure: the parts before it keep their new values, the
// failing one and those after it are absent.
struct FindingsWorkspaceState::Read
{
    struct Evidence
    {
        QList<FindingEvidence> links;
        QList<Excerpt> excerpts;
        qint64 acceptedExcerptCount = 0;
    };
    struct Sources
    {
        QList<Recording> recordings;
        QList<Speaker> speakers;
        QList<Code> codes;
        QList<InterviewProfile> profiles;
    };

    Parts parts;
    bool reportsFailure = false;
    bool fixesSelection = false;
    std::optional<QList<Finding>> findings;
    std::optional<Evidence> evidence;
    std::optional<Sources> sources;
    std::optional<QList<ResearchQuestion>> questions;
    std::optional<StudyFrame> studyFrame;
    QString failure;
};

FindingsWorkspaceState::FindingsWorkspaceState(ProjectSession &session, std::optional<QUuid> initialFindingID,
                                               OpenSegment onOpenSegment, std::unique_ptr<AutosaveTimer> autosaveTimer,
                                               QObject *parent)
    : QObject(parent)
    , m_session(&session)
    , m_initialFindingID(std::move(initialFindingID))
    , m_onOpenSegment(std::move(onOpenSegment))
    , m_findingsModel(new FindingsRowsModel<Finding>([](const Finding &finding) { return finding.title; }, this))
    , m_editor(new FindingEditorState([this](const FindingDraft &draft) { return saveFinding(draft); },
                                      std::move(autosaveTimer), this))
{
    // The selection and the editor follow the rail's rows, whoever changed them.
    connect(m_findingsModel, &QAbstractItemModel::modelReset, this, &FindingsWorkspaceState::findingsReloaded);
    connect(m_findingsModel, &QAbstractItemModel::dataChanged, this, &FindingsWorkspaceState::findingsReloaded);
    connect(m_findingsModel, &QAbstractItemModel::rowsRemoved, this, &FindingsWorkspaceState::findingsReloaded);
    connect(m_findingsModel, &QAbstractItemModel::rowsInserted, this, &FindingsWorkspaceState::findingsReloaded);

    connect(&session, &ProjectSession::changed, this, &FindingsWorkspaceState::applyChanges);
    session.addPendingWriting(this, [this] { return flushEdits(); });
}

void FindingsWorkspaceState::applyChanges(const ProjectChanges &changes)
{
    // The screen's own writes are on screen already; other writers' are read again, only the parts they touched.
    const ChangeSet others = changes.excluding(this);
    Parts parts;
    if (others.touches(StoreTable::finding))
        parts |= Part::findings;
    // Links, the coding they cite, and the lines it quotes (text, existence): the evidence part, which also counts
    // what the picker could offer.
    if (others.touches(StoreTable::findingEvidence | StoreTable::codeAssignment | StoreTable::segment))
        parts |= Part::evidence;
    if (others.touches(StoreTable::recording | StoreTable::speaker | StoreTable::code | StoreTable::interviewProfile))
        parts |= Part::sources;
    if (others.touches(StoreTable::researchQuestion))
        parts |= Part::questions;
    if (others.touches(StoreTable::project))
        parts |= Part::project;
    if (parts)
        requestRead(parts, false, false);
}

void FindingsWorkspaceState::requestRead(Parts parts, bool reportsFailure, bool fixesSelection)
{
    if (!m_session)
        return;
    m_pendingParts |= parts;
    m_pendingReportsFailure = m_pendingReportsFailure || reportsFailure;
    m_pendingFixesSelection = m_pendingFixesSelection || fixesSelection;
    if (!m_read)
        startRead();
}

void FindingsWorkspaceState::startRead()
{
    if (!m_session)
        return;
    Read request;
    request.parts = std::exchange(m_pendingParts, {});
    request.reportsFailure = std::exchange(m_pendingReportsFailure, false);
    request.fixesSelection = std::exchange(m_pendingFixesSelection, false);
    m_read = m_session->read(
        this,
        [request](const BrevaneDatabase &store) {
            Read read = request;
            try {
                if (read.parts & Part::findings)
                    read.findings = store.fetchAllFindings();
                if (read.parts & Part::evidence) {
                    Read::Evidence evidence;
                    evidence.links = store.fetchAllEvidence();
                    QSet<QUuid> cited;
                    for (const FindingEvidence &link : std::as_const(evidence.links))
                        cited.insert(link.assignmentId);
                    // Whatever their status: a link keeps showing its excerpt after the coding was rejected.
                    evidence.excerpts = store.fetchExcerpts({ false, std::nullopt, cited, std::nullopt });
                    evidence.acceptedExcerptCount = store.countAcceptedExcerpts();
                    read.evidence = std::move(evidence);
                }
                if (read.parts & Part::sources)
                    read.sources = Read::Sources { store.fetchAllRecordings(), store.fetchAllSpeakers(),
                                                   store.fetchAllCodes(), store.fetchAllInterviewProfiles() };
                if (read.parts & Part::questions)
                    read.questions = store.fetchAllResearchQuestions();
                if (read.parts & Part::project) {
                    const std::optional<Project> project = store.fetchProject();
                    read.studyFrame = project ? project->studyFrame() : StudyFrame();
                }
            } catch (const std::exception &error) {
                read.failure = QString::fromUtf8(error.what());
            }
            return read;
        },
        [this](const Read &read) { deliver(read); });
    // Parts asked for while this read ran are read next; one that ends without delivering (cancelled, or failed
    // outside the store) leaves nothing waiting either.
    connect(m_read, &Job::ended, this, [this] {
        m_read = nullptr;
        if (m_pendingParts)
            startRead();
    });
}

void FindingsWorkspaceState::deliver(const Read &read)
{
    if (read.findings)
        setFindings(*read.findings);
    if (read.evidence) {
        m_evidenceByFinding.clear();
        for (const FindingEvidence &link : read.evidence->links)
            m_evidenceByFinding[link.findingId].append(link);
        m_sources.setExcerpts(read.evidence->excerpts);
        m_acceptedExcerptCount = read.evidence->acceptedExcerptCount;
    }
    if (read.sources) {
        m_sources.setRecordings(read.sources->recordings);
        m_sources.setSpeakers(read.sources->speakers);
        m_sources.setCodes(read.sources->codes);
        m_sources.setProfiles(read.sources->profiles);
    }
    if (read.questions) {
        m_researchQuestions = *read.questions;
        m_editor->setResearchQuestions(m_researchQuestions);
    }
    if (read.studyFrame)
        m_studyFrame = *read.studyFrame;

    const bool failed = !read.failure.isEmpty();
    const bool isFirstLoad = read.fixesSelection && !std::exchange(m_hasLoaded, true);
    if (failed && read.reportsFailure) {
        // The selection and the links shown stay as they were.
        fail(m_loadError, read.failure);
        emit materialChanged();
        emit researchQuestionsChanged();
    } else {
        if (read.parts & (Parts(Part::evidence) | Part::sources))
            emit materialChanged();
        if (read.questions)
            emit researchQuestionsChanged();
        if (read.studyFrame)
            emit studyFrameChanged();
        if (read.fixesSelection)
            fixSelection();
        else if (read.parts & (Parts(Part::evidence) | Part::sources))
            loadEvidence();
    }
    if (isFirstLoad)
        emit loaded();
}

FindingsWorkspaceState::~FindingsWorkspaceState()
{
    if (!m_session)
        return;
    flushEdits();
    // A draft the store still refuses is kept for the next findings screen or the project's closing.
    if (const std::optional<FindingDraft> unsaved = m_editor->takeUnsavedDraft())
        keptDrafts()->keep(unsaved->id, *unsaved);
}

FindingsWorkspaceState::Kept *FindingsWorkspaceState::keptDrafts() const
{
    return m_session ? &Kept::of(*m_session, QStringLiteral("keptFindingDrafts"), storeFindingDraft) : nullptr;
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

bool FindingsWorkspaceState::canAddEvidence() const
{
    // The picker offers every accepted excerpt with a line except those this finding cites.
    return m_acceptedExcerptCount > m_sources.citedAcceptedCount(m_evidence);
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
    requestRead(Parts(Part::findings) | Part::evidence | Part::sources | Part::questions | Part::project, true, true);
}

void FindingsWorkspaceState::fixSelection()
{
    if (!m_selectedFindingId) {
        std::optional<QUuid> chosen;
        if (m_initialFindingID && m_findingsModel->rowOf(*m_initialFindingID) >= 0)
            chosen = m_initialFindingID;
        // Else the first finding with writing an earlier visit could not store, to show it is not stored yet.
        if (const Kept *kept = keptDrafts(); !chosen && kept && !kept->isEmpty()) {
            for (const Finding &finding : findings()) {
                if (kept->contains(finding.id)) {
                    chosen = finding.id;
                    break;
                }
            }
        }
        if (!chosen && !findings().isEmpty())
            chosen = findings().first().id;
        if (chosen) {
            m_selectedFindingId = chosen;
            emit selectionChanged();
        }
    }
    loadEvidence();
    showSelectionInEditor();
}

void FindingsWorkspaceState::loadEvidence()
{
    m_evidence = m_selectedFindingId ? m_evidenceByFinding.value(*m_selectedFindingId) : QList<FindingEvidence>();
    m_editor->setEvidence(attachedEvidence());
    emit evidenceChanged();
}

void FindingsWorkspaceState::setFindings(QList<Finding> findings)
{
    m_findingsModel->setRows(std::move(findings));
}

bool FindingsWorkspaceState::select(const std::optional<QUuid> &findingId)
{
    if (findingId == m_selectedFindingId)
        return true;
    // A store that keeps refusing does not pin the researcher to one finding: the refused draft is set aside and
    // comes back (unsaved, saved again) when its finding is shown again.
    const bool stored = m_editor->flush();
    if (!stored)
        if (const std::optional<FindingDraft> unsaved = m_editor->takeUnsavedDraft())
            if (Kept *kept = keptDrafts())
                kept->keep(unsaved->id, *unsaved);
    m_selectedFindingId = findingId;
    emit selectionChanged();
    loadEvidence();
    showSelectionInEditor();
    return stored;
}

bool FindingsWorkspaceState::flushEdits()
{
    if (!m_session)
        return true;
    // The shown finding's draft stays the editor's, refused or not: a copy kept meanwhile would fall behind what is
    // typed next.
    const bool stored = m_editor->flush();
    const bool keptStored = keptDrafts()->retryAll([this](const FindingDraft &draft) { return saveFinding(draft); });
    return stored && keptStored;
}

void FindingsWorkspaceState::showSelectionInEditor()
{
    const std::optional<QUuid> shown = m_editor->finding() ? std::optional(m_editor->finding()->id) : std::nullopt;
    m_editor->show(selectedFinding());
    m_editor->setEvidence(attachedEvidence());
    // Another finding shown: a draft of it the store refused earlier (on this visit or an earlier one) comes back
    // unsaved and is saved again.
    if (m_editor->finding() && m_editor->finding()->id != shown)
        if (Kept *kept = keptDrafts())
            if (const std::optional<FindingDraft> refused = kept->take(m_editor->finding()->id))
                m_editor->restore(*refused);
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
    } catch (const std::exception &error) {
        fail(m_saveError, QString::fromUtf8(error.what()));
        return;
    }
    putFirst(finding);
    select(finding.id);
}

bool FindingsWorkspaceState::saveFinding(const FindingDraft &draft)
{
    if (!m_session)
        return false;
    const int position = m_findingsModel->rowOf(draft.id);
    std::optional<Finding> finding;
    try {
        if (position < 0) {
            // Not listed: a draft kept from an earlier visit while the rail is still being read, or a finding deleted
            // meanwhile. Not an own write: the rail reads what it stored when it is announced.
            storeFindingDraft(*m_session, draft);
        } else {
            finding = m_findingsModel->row(position);
            draft.applyTo(*finding);
            const ProjectSession::OwnWrite own(this);
            m_session->updateFinding(*finding);
        }
    } catch (const std::exception &error) {
        // Tried again at the next edit, a switch, as the screen goes and on the next visit: one alert says it was
        // refused, until the draft changes or the refusal does.
        const QString message = QString::fromUtf8(error.what());
        if (Kept *kept = keptDrafts(); !kept || kept->refusals().isNews(draft.id, draft, message))
            fail(m_saveError, message);
        return false;
    }
    keptDrafts()->refusals().end(draft.id);
    if (finding)
        putFirst(*finding);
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
    } catch (const std::exception &error) {
        fail(m_saveError, QString::fromUtf8(error.what()));
        return;
    }
    // Its links went with it, and a draft of it has nothing left to save.
    m_evidenceByFinding.remove(finding.id);
    keptDrafts()->drop(finding.id);
    QList<Finding> rows = findings();
    rows.removeIf([&](const Finding &row) { return row.id == finding.id; });
    setFindings(std::move(rows));
    afterOwnWrite(Parts(Part::findings) | Part::evidence);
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
        fail(m_saveError, QString::fromUtf8(error.what()));
        return;
    }
    // The card needs the excerpt the link cites, which only the store has: the links are read again.
    requestRead(Part::evidence, true, false);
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
        fail(m_saveError, QString::fromUtf8(error.what()));
        return;
    }
    // Every field was written as it is here: the link changes in place and keeps its place.
    for (FindingEvidence &stored : m_evidenceByFinding[link.findingId])
        if (stored.id == link.id)
            stored = changed;
    afterOwnWrite(Part::evidence);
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
        fail(m_saveError, QString::fromUtf8(error.what()));
        return;
    }
    m_evidenceByFinding[link.findingId].removeIf([&](const FindingEvidence &stored) { return stored.id == link.id; });
    afterOwnWrite(Part::evidence);
    loadEvidence();
}

void FindingsWorkspaceState::putFirst(const Finding &finding)
{
    // The store lists findings most recently changed first, and this one changed just now.
    QList<Finding> rows = findings();
    rows.removeIf([&](const Finding &row) { return row.id == finding.id; });
    rows.prepend(finding);
    setFindings(std::move(rows));
    afterOwnWrite(Part::findings);
}

void FindingsWorkspaceState::afterOwnWrite(Parts parts)
{
    // A read under way began before this write and will bring back what it replaced; read those parts once more
    // after it.
    if (m_read && m_read->isRunning())
        requestRead(parts, false, false);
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

void FindingsWorkspaceState::storeBeforeLongRead()
{
    // The picker and the review queue open with a read of every coded excerpt, a second or two of a large study
    // that holds the database. What was typed in the last second is stored now rather than by the countdown in the
    // middle of that read, where the write would hold the window until the read is done.
    if (m_session)
        m_editor->flush();
}

void FindingsWorkspaceState::setPresentingEvidencePicker(bool isPresenting)
{
    if (isPresenting == m_isPresentingEvidencePicker)
        return;
    m_isPresentingEvidencePicker = isPresenting;
    if (isPresenting) {
        storeBeforeLongRead();
        readEvidenceOptions();
    } else {
        // The options are a snapshot for one opening; thousands of them are not kept past it. Freeing a hundred
        // thousand takes the window's thread tens of milliseconds: a worker does it (the closed picker has let go
        // of its share already).
        m_optionsRead.cancel();
        QList<EvidenceOption> options = std::exchange(m_evidenceOptions, {});
        if (m_session)
            freeOnWorker(m_session->jobs(), this, std::move(options));
    }
    emit presentationChanged();
}

void FindingsWorkspaceState::readEvidenceOptions()
{
    if (!m_session)
        return;
    m_evidenceOptions = {};
    // The names of sources as shown here, with the excerpts this finding could still cite, read now; no finding
    // selected cites nothing.
    EvidenceSources sources = m_sources;
    m_optionsRead.start(
        *m_session, this,
        [sources = std::move(sources),
         findingId = m_selectedFindingId.value_or(QUuid())](const BrevaneDatabase &store) {
            EvidenceSources offered = sources;
            offered.setExcerpts(store.fetchAttachableExcerpts(findingId));
            return offered.options({});
        },
        [this](const QList<EvidenceOption> &options) {
            m_evidenceOptions = options;
            emit evidenceOptionsChanged();
        },
        [this](const QString &message) {
            fail(m_loadError, message);
            emit evidenceOptionsChanged();
        });
}

void FindingsWorkspaceState::setPresentingEvidenceReviewQueue(bool isPresenting)
{
    if (isPresenting == m_isPresentingEvidenceReviewQueue)
        return;
    m_isPresentingEvidenceReviewQueue = isPresenting;
    if (isPresenting)
        storeBeforeLongRead();
    emit presentationChanged();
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

void FindingsWorkspaceState::fail(std::optional<AppAlertError> &alert, const QString &message)
{
    alert = AppAlertError::fromMessage(message);
    if (&alert == &m_loadError)
        emit loadErrorChanged();
    else
        emit saveErrorChanged();
}

ProjectSession *FindingsWorkspaceState::session() const
{
    return m_session.data();
}
