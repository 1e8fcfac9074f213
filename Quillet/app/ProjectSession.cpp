/*
 * Sends writes straight to the bundle's store and learns what they changed from the store's
 * listener, not from the write calls. ChangeRelay takes each change set on the thread that wrote
 * and brings it to the session's thread, where receive() gathers it until flushChanges() emits one
 * signal. A thread-local pointer tags each set with the object that made the write. Jobs and
 * unstored writing are tracked beside this, because closing depends on order: the writing is
 * stored first, then the jobs are deleted, then the relay is cut off.
 */
#include "ProjectSession.h"

#include "JobRunner.h"
#include "KeptDrafts.h"

#include <QThread>

#include <thread>

namespace {

// The object whose writes the current thread is making, set by ProjectSession::OwnWrite.
thread_local const QObject *currentWriter = nullptr;

} // namespace

// Carries committed changes from whichever thread wrote to the session, for as long as the session lives.
class ProjectSession::ChangeRelay
{
public:
    // The thread is noted once, here, so deliver() can compare against it from elsewhere. The
    // session must therefore stay on the thread it was created on.
    explicit ChangeRelay(ProjectSession *session)
        : m_session(session)
        , m_thread(session->thread())
    { }

    void deliver(const ChangeSet &changes)
    {
        // Read now and carried along: the variable is thread-local, so the queued call, which runs
        // on the session's thread, would find that thread's writer instead.
        const QObject *writer = currentWriter;
        QMutexLocker locker(&m_mutex);
        // Null after detach(). The listener shares ownership of the relay, so a late call still
        // finds a live mutex and ends here.
        if (!m_session)
            return;
        if (QThread::currentThread() == m_thread) {
            // Calling under the lock works because receive() only gathers and posts. If it emitted
            // changed() directly, a slot that wrote again would come back to this mutex on the
            // same thread and deadlock, as QMutex is not recursive.
            m_session->receive(writer, changes);
            return;
        }
        // Posted under the lock: the session cannot be destroyed meanwhile, and Qt drops what is still queued
        // for an object once it is gone.
        QMetaObject::invokeMethod(
            m_session, [session = m_session, writer, changes] { session->receive(writer, changes); },
            Qt::QueuedConnection);
    }

    void detach()
    {
        // Waits for a deliver() under way on another thread. Once this returns, no thread can
        // reach the session through the relay.
        QMutexLocker locker(&m_mutex);
        m_session = nullptr;
    }

private:
    QMutex m_mutex;
    ProjectSession *m_session;
    QThread *m_thread;
};

// The earlier writer is kept in the scope itself, which is how scopes nest: with B opened inside
// A, writes carry B until the inner scope ends and A again after it. A scope must end on the
// thread that opened it, since it restores that thread's variable.
ProjectSession::OwnWrite::OwnWrite(const QObject *writer)
    : m_previous(currentWriter)
{
    currentWriter = writer;
}

ProjectSession::OwnWrite::~OwnWrite()
{
    // The outermost scope puts back null, so later writes on this thread belong to no writer.
    currentWriter = m_previous;
}

// The relay asks the session for its thread while the members are still being built, which works
// because the QObject base is complete by then. The job runner is held by reference and must
// outlive its use here.
ProjectSession::ProjectSession(QProjectBundle bundle, JobRunner &jobs, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_jobs(jobs)
    , m_relay(std::make_shared<ChangeRelay>(this))
{
    // The session lives on the window's thread, where the researcher's own writes are made: the store lets none of
    // them wait for a read's run.
    DatabaseQueue::setWindowThread(std::this_thread::get_id());
    listenToStore();
}

// The job list is emptied before it is walked, so nothing a deletion sets off can alter the list
// under the loop. A job that has already gone left a null pointer behind, and deleting null does
// nothing.
ProjectSession::~ProjectSession()
{
    // The last chance for what editors hold and what is kept, while every part of the session still works. The
    // window asked the researcher about writing still refused before it let the project go.
    storePendingWriting();
    // Nothing started for the project outlives it. The window and its screens go a turn of the event loop after
    // the session; a result already queued would reach a screen that reads on through this session meanwhile.
    // Deleting a job stops its work and drops whatever it had still to deliver, its end included.
    for (const QPointer<Job> &job : std::exchange(m_jobsInFlight, {}))
        delete job.data();
    // Detached before the listener is removed, so a write on another thread that reaches the relay
    // from here on finds no session.
    m_relay->detach();
    m_bundle.database().dbQueue()->removeChangeListener(this);
}

void ProjectSession::replaceBundle(const QProjectBundle &bundle)
{
    // Must come before the assignment below, after which the old queue can no longer be reached
    // from here. When both handles share one queue, the listener is simply set on it again under
    // the same owner.
    if (bundle.database().dbQueue() != m_bundle.database().dbQueue())
        m_bundle.database().dbQueue()->removeChangeListener(this);
    // Reads already started keep the store handle they captured; only later calls use the new one.
    m_bundle = bundle;
    listenToStore();
}

void ProjectSession::listenToStore()
{
    // The listener captures the relay and not the session, so a call that comes late cannot touch
    // a destroyed object. The session's address is passed as the owner, by which the listener is
    // removed again.
    m_bundle.database().dbQueue()->setChangeListener(
        [relay = m_relay](const ChangeSet &changes) { relay->deliver(changes); }, this);
}

void ProjectSession::receive(const QObject *writer, const ChangeSet &changes)
{
    // Runs on the session's thread whether called directly or from the queue, so the pending set
    // and the flag need no lock.
    m_pending.add(writer, changes);
    // Of three writes in one turn, the first posts the flush and the other two only add to the
    // pending set, so a single signal carries all three.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &ProjectSession::flushChanges, Qt::QueuedConnection);
}

void ProjectSession::flushChanges()
{
    // Cleared before the signal goes out, so that a write made by a slot of changed() schedules a
    // flush of its own.
    m_flushScheduled = false;
    if (m_pending.isEmpty())
        return;
    // Taken out before emitting: changes that slots cause gather in a fresh set instead of
    // altering the one being delivered.
    const ProjectChanges changes = std::exchange(m_pending, ProjectChanges());
    emit changed(changes);
}

void ProjectSession::addPendingWriting(QObject *owner, std::function<bool()> store)
{
    // The function may be called as late as the session's destructor, so what it captures must
    // stay valid for as long as the owner lives.
    m_pendingWriting.add(owner, std::move(store));
}

bool ProjectSession::storePendingWriting()
{
    // The editors come first: writing one lets go of as the store refuses it is kept, and tried below.
    const bool editorsStored = m_pendingWriting.saveAll();
    bool keptStored = true;
    // The call stands before the && so that one refusal does not skip the rest: if the first
    // holder answers false and the second true, both have tried and the result stays false.
    for (const std::unique_ptr<KeptDraftsHolder> &kept : m_keptDrafts)
        keptStored = kept->storeAll() && keptStored;
    return editorsStored && keptStored;
}

void ProjectSession::countRead(Job *job)
{
    // Counts until the job object is destroyed, not merely until its result arrives; isSettled()
    // relies on this.
    ++m_readsInFlight;
    // Not ended(): a job whose owner goes first is deleted without ending.
    connect(job, &QObject::destroyed, this, [this] { --m_readsInFlight; });
    endWithSession(job);
}

Job *ProjectSession::endWithSession(Job *job)
{
    // Jobs deleted since the last start have become null pointers. Dropping them here keeps the
    // list from growing over a long session.
    m_jobsInFlight.removeIf([](const QPointer<Job> &started) { return started.isNull(); });
    m_jobsInFlight.append(job);
    return job;
}

// Writes.

void ProjectSession::saveProject(const Project &project)
{
    // Like the writes below, this only hands the call on: the announcement follows through the
    // listener, and an exception from the store passes to the caller.
    store().saveProject(project);
}

Project ProjectSession::updateProject(const std::function<void(Project &project)> &change)
{
    // The function works on the stored header, so one that sets only the title leaves the other
    // fields as stored, where saveProject() hands over a whole header.
    return store().updateProject(change);
}

void ProjectSession::insertRecording(const Recording &recording)
{
    store().insertRecording(recording);
}

void ProjectSession::updateRecording(const Recording &recording)
{
    store().updateRecording(recording);
}

std::optional<Recording> ProjectSession::renameRecording(const QUuid &id, const QString &displayName,
                                                         const QDateTime &updatedAt)
{
    return store().renameRecording(id, displayName, updatedAt);
}

void ProjectSession::updateRecordingStatus(const QUuid &id, RecordingStatus status)
{
    store().updateRecordingStatus(id, status);
}

void ProjectSession::commitTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                               const QList<Speaker> &speakers,
                                               const QList<DiarizationSegment> &diarizationSegments)
{
    store().commitTranscriptionResult(recordingId, segments, speakers, diarizationSegments);
}

void ProjectSession::replaceTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                                const QList<Speaker> &speakers,
                                                const QList<DiarizationSegment> &diarizationSegments)
{
    store().replaceTranscriptionResult(recordingId, segments, speakers, diarizationSegments);
}

void ProjectSession::clearTranscriptionResult(const QUuid &recordingId)
{
    store().clearTranscriptionResult(recordingId);
}

void ProjectSession::deleteRecordingCascade(const QUuid &recordingId)
{
    store().deleteRecordingCascade(recordingId);
}

void ProjectSession::updateSegment(const Segment &segment)
{
    store().updateSegment(segment);
}

SegmentSplitResult ProjectSession::splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset)
{
    return store().splitSegmentCapturingUndo(id, atOffset);
}

SegmentSplitResult ProjectSession::splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset, const QUuid &rightId)
{
    return store().splitSegmentCapturingUndo(id, atOffset, rightId);
}

SegmentRunsMergeResult ProjectSession::mergeSegmentRunsCapturingUndo(const QList<QList<QUuid>> &runs)
{
    // All runs go down in one call and so share one transaction: either every run is merged or
    // none is.
    return store().mergeSegmentRunsCapturingUndo(runs);
}

SegmentMergeResult ProjectSession::mergeSegmentsCapturingUndo(const QUuid &firstId, const QUuid &secondId)
{
    return store().mergeSegmentsCapturingUndo(firstId, secondId);
}

SegmentTextEditResult ProjectSession::updateSegmentTextCapturingUndo(const QUuid &id, const QString &newText)
{
    return store().updateSegmentTextCapturingUndo(id, newText);
}

bool ProjectSession::restoreStructuralSnapshot(const StructuralEditSnapshot &snapshot)
{
    // False is no failure here; it means that no lines had to be renumbered.
    return store().restoreStructuralSnapshot(snapshot);
}

StructuralRestoreResult ProjectSession::restoreStructuralSnapshots(const QList<StructuralEditSnapshot> &snapshots)
{
    return store().restoreStructuralSnapshots(snapshots);
}

void ProjectSession::insertSpeaker(const Speaker &speaker)
{
    store().insertSpeaker(speaker);
}

void ProjectSession::updateSpeaker(const Speaker &speaker)
{
    store().updateSpeaker(speaker);
}

void ProjectSession::mergeSpeaker(const QUuid &sourceId, const QUuid &into)
{
    store().mergeSpeaker(sourceId, into);
}

void ProjectSession::insertCode(const Code &code)
{
    store().insertCode(code);
}

void ProjectSession::updateCode(const Code &code)
{
    store().updateCode(code);
}

bool ProjectSession::deleteCode(const QUuid &id)
{
    return store().deleteCode(id);
}

void ProjectSession::setCodeParent(const QUuid &id, const std::optional<QUuid> &parentId)
{
    store().setCodeParent(id, parentId);
}

void ProjectSession::mergeCode(const QUuid &sourceId, const QUuid &into)
{
    store().mergeCode(sourceId, into);
}

bool ProjectSession::deleteCodePromotingChildren(const QUuid &id)
{
    return store().deleteCodePromotingChildren(id);
}

void ProjectSession::insertCodeAssignment(const CodeAssignment &assignment)
{
    store().insertCodeAssignment(assignment);
}

void ProjectSession::updateCodeAssignment(const CodeAssignment &assignment)
{
    store().updateCodeAssignment(assignment);
}

bool ProjectSession::deleteCodeAssignment(const QUuid &id)
{
    return store().deleteCodeAssignment(id);
}

void ProjectSession::insertCodeAssignments(const QList<CodeAssignment> &assignments,
                                           const QList<FindingEvidence> &evidence)
{
    // The evidence has the type that deleteCodeAssignmentsCapturingEvidence() returns, so deleted
    // assignments and their links can be put back in one transaction.
    store().insertCodeAssignments(assignments, evidence);
}

QList<FindingEvidence> ProjectSession::deleteCodeAssignmentsCapturingEvidence(const QList<QUuid> &ids)
{
    return store().deleteCodeAssignmentsCapturingEvidence(ids);
}

void ProjectSession::insertFinding(const Finding &finding)
{
    store().insertFinding(finding);
}

void ProjectSession::updateFinding(const Finding &finding)
{
    store().updateFinding(finding);
}

std::optional<Finding> ProjectSession::updateFinding(const QUuid &id,
                                                     const std::function<void(Finding &finding)> &change)
{
    // Unlike the overload taking a whole finding, this cannot overwrite newer values with a stale
    // copy: fields the function leaves alone keep what is stored. The memo and question versions
    // work alike.
    return store().updateFinding(id, change);
}

bool ProjectSession::deleteFinding(const QUuid &id)
{
    return store().deleteFinding(id);
}

bool ProjectSession::addFindingEvidence(const FindingEvidence &link)
{
    return store().addFindingEvidence(link);
}

void ProjectSession::updateFindingEvidence(const FindingEvidence &link)
{
    store().updateFindingEvidence(link);
}

bool ProjectSession::deleteFindingEvidence(const QUuid &id)
{
    return store().deleteFindingEvidence(id);
}

void ProjectSession::saveInterviewProfile(const InterviewProfile &profile)
{
    store().saveInterviewProfile(profile);
}

bool ProjectSession::deleteInterviewProfile(const QUuid &recordingId)
{
    return store().deleteInterviewProfile(recordingId);
}

void ProjectSession::insertResearchMemo(const ResearchMemo &memo)
{
    store().insertResearchMemo(memo);
}

void ProjectSession::updateResearchMemo(const ResearchMemo &memo)
{
    store().updateResearchMemo(memo);
}

std::optional<ResearchMemo> ProjectSession::updateResearchMemo(const QUuid &id,
                                                               const std::function<void(ResearchMemo &memo)> &change)
{
    return store().updateResearchMemo(id, change);
}

bool ProjectSession::deleteResearchMemo(const QUuid &id)
{
    return store().deleteResearchMemo(id);
}

void ProjectSession::insertResearchQuestion(const ResearchQuestion &question)
{
    store().insertResearchQuestion(question);
}

void ProjectSession::updateResearchQuestion(const ResearchQuestion &question)
{
    store().updateResearchQuestion(question);
}

std::optional<ResearchQuestion>
ProjectSession::updateResearchQuestion(const QUuid &id, const std::function<void(ResearchQuestion &question)> &change)
{
    return store().updateResearchQuestion(id, change);
}

bool ProjectSession::deleteResearchQuestion(const QUuid &id)
{
    return store().deleteResearchQuestion(id);
}

void ProjectSession::insertSynthesisCandidates(const QList<SynthesisCandidate> &candidates)
{
    store().insertSynthesisCandidates(candidates);
}

int ProjectSession::deletePendingSynthesisCandidates(const QUuid &forResearchQuestionId)
{
    return store().deletePendingSynthesisCandidates(forResearchQuestionId);
}

int ProjectSession::replacePendingSynthesisCandidates(const QUuid &forResearchQuestionId,
                                                      const QList<SynthesisCandidate> &candidates)
{
    // One transaction where a delete followed by an insert would be two, so a failure leaves the
    // earlier candidates in place.
    return store().replacePendingSynthesisCandidates(forResearchQuestionId, candidates);
}

Finding ProjectSession::acceptSynthesisCandidate(const QUuid &id, const QString &title,
                                                 const std::optional<QString> &editedClaim, const QString &decisionNote,
                                                 const QDateTime &acceptedAt)
{
    // The claim is optional, so "not edited" and "edited to an empty text" reach the store as
    // different values.
    return store().acceptSynthesisCandidate(id, title, editedClaim, decisionNote, acceptedAt);
}

bool ProjectSession::dismissSynthesisCandidate(const QUuid &id, const QString &decisionNote, const QDateTime &decidedAt)
{
    return store().dismissSynthesisCandidate(id, decisionNote, decidedAt);
}
