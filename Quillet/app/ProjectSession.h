#pragma once

#include "JobRunner.h"
#include "OwnedSavers.h"
#include "ProjectChanges.h"

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/QProjectBundle.h>

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

class KeptDraftsHolder;

// The open project as the screens see it: one per open package, the one way screens read and write project data,
// and the one place that tells them what changed. Every write is the store's single transaction; the store reports
// what each committed write changed (rows by table and identifier, triggers' work included), from whichever
// thread wrote, and the session announces it once per turn of the event loop with changed(), so a rename shows in
// the sidebar, the screen and the window at once. A write that throws changes nothing and announces nothing.
//
// Screens read on the job runner with read(), never on the GUI thread, and only what they show; the GUI thread
// makes the researcher's own small writes. A screen marks its writes with OwnWrite and reads
// ProjectChanges::excluding(itself), so it does not reload what it already shows.
class ProjectSession : public QObject
{
    Q_OBJECT

public:
    ProjectSession(QProjectBundle bundle, JobRunner &jobs, QObject *parent = nullptr);
    ~ProjectSession() override;

    const QProjectBundle &bundle() const { return m_bundle; }
    QString rootURL() const { return m_bundle.rootURL(); }
    // The same package opened again: the session keeps its listeners and works on the new handle.
    void replaceBundle(const QProjectBundle &bundle);
    JobRunner &jobs() const { return m_jobs; }
    // For work on the job runner: a store handle to read and write with off the GUI thread. Its writes are
    // announced like the session's own.
    BrevaneDatabase storeForJobs() const { return m_bundle.database(); }

    // Marks the writes the current thread makes while it lives as `writer`'s own, so that
    // ProjectChanges::excluding(writer) leaves them out. Scopes nest; the innermost writer counts.
    class [[nodiscard]] OwnWrite
    {
    public:
        explicit OwnWrite(const QObject *writer);
        ~OwnWrite();
        OwnWrite(const OwnWrite &) = delete;
        OwnWrite &operator=(const OwnWrite &) = delete;

    private:
        const QObject *m_previous;
    };

    // Runs `read(const BrevaneDatabase &)` on the job runner and hands its result to `deliver` on `owner`'s
    // thread, unless the owner is gone or the job was cancelled by then. A read that throws ends in the job's
    // failed() signal. Once the job is cancelled (a newer read replaced it, its owner went), the store drops its
    // reads at their next safe point, so that they hold up no newer read or write.
    template<typename Read, typename Deliver> Job *read(QObject *owner, Read read, Deliver deliver)
    {
        Job *job = m_jobs.start(
            owner,
            [store = storeForJobs(), read = std::move(read)](const JobContext &context) {
                const DatabaseQueue::CancellableReads cancellable(context.cancellation());
                return read(store);
            },
            std::move(deliver));
        countRead(job);
        return job;
    }
    // Other work on the project (a write of many rows, a report, a model request): JobRunner::start and
    // startRequest, for jobs that must end with the project like its reads.
    template<typename... Arguments> Job *start(QObject *owner, Arguments &&...arguments)
    {
        return endWithSession(m_jobs.start(owner, std::forward<Arguments>(arguments)...));
    }
    // The reads of a request's first stage are dropped like the session's own once the job is cancelled (Cancel, or
    // the owner going): a read of the whole study stops at its next safe point, and the reads after it never begin.
    template<typename Read, typename Ask, typename Finish, typename OnSucceeded>
    Job *startRequest(QObject *owner, Read read, Ask ask, Finish finish, OnSucceeded onSucceeded)
    {
        return endWithSession(m_jobs.startRequest(
            owner,
            [read = std::move(read)](const JobContext &context) {
                const DatabaseQueue::CancellableReads cancellable(context.cancellation());
                return read(context);
            },
            std::move(ask), std::move(finish), std::move(onSucceeded)));
    }
    template<typename Ask, typename OnSucceeded> Job *startRequest(QObject *owner, Ask ask, OnSucceeded onSucceeded)
    {
        return endWithSession(m_jobs.startRequest(owner, std::move(ask), std::move(onSucceeded)));
    }

    // Writing held for the store that is not in it yet: an autosave still waiting in an editor. `store` tries it
    // now and answers true when nothing of it is left unstored; the registration ends with `owner`. Every editor that
    // holds the researcher's writing registers here. Writing an editor lets go of while the store refuses it goes to
    // the session's kept drafts (KeptDrafts) instead.
    void addPendingWriting(QObject *owner, std::function<bool()> store);
    // Tries all of it: every editor's first, then every kept draft, so that what an editor hands over as it tries
    // is tried too. True when nothing is left unstored. Asked before the project closes, so that writing the store
    // keeps refusing is not dropped without the researcher deciding to; the session runs it once more itself as it
    // closes, while it is still fully usable.
    bool storePendingWriting();

    // No change waits to be announced and no read to be delivered: every screen shows what the store holds.
    // For tests and benchmarks, which wait for this instead of for a guessed time.
    bool isSettled() const { return !m_flushScheduled && m_readsInFlight == 0; }

    // Writes; each announces what it changed once it has succeeded.
    void saveProject(const Project &project);
    // The stored header as `change` leaves it, in one transaction; gives what was stored.
    Project updateProject(const std::function<void(Project &project)> &change);

    void insertRecording(const Recording &recording);
    void updateRecording(const Recording &recording);
    // Renames the stored recording in one transaction; none when it is no longer stored.
    std::optional<Recording> renameRecording(const QUuid &id, const QString &displayName, const QDateTime &updatedAt);
    void updateRecordingStatus(const QUuid &id, RecordingStatus status);
    void commitTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                   const QList<Speaker> &speakers,
                                   const QList<DiarizationSegment> &diarizationSegments);
    void replaceTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                    const QList<Speaker> &speakers,
                                    const QList<DiarizationSegment> &diarizationSegments);
    void clearTranscriptionResult(const QUuid &recordingId);
    // Removes the rows only; the caller removes the media folder afterwards.
    void deleteRecordingCascade(const QUuid &recordingId);

    void updateSegment(const Segment &segment);
    SegmentSplitResult splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset);
    SegmentSplitResult splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset, const QUuid &rightId);
    SegmentRunsMergeResult mergeSegmentRunsCapturingUndo(const QList<QList<QUuid>> &runs);
    SegmentMergeResult mergeSegmentsCapturingUndo(const QUuid &firstId, const QUuid &secondId);
    SegmentTextEditResult updateSegmentTextCapturingUndo(const QUuid &id, const QString &newText);
    // True when the recording's lines were renumbered to make room (see BrevaneDatabase).
    bool restoreStructuralSnapshot(const StructuralEditSnapshot &snapshot);
    StructuralRestoreResult restoreStructuralSnapshots(const QList<StructuralEditSnapshot> &snapshots);

    void insertSpeaker(const Speaker &speaker);
    void updateSpeaker(const Speaker &speaker);
    void mergeSpeaker(const QUuid &sourceId, const QUuid &into);

    void insertCode(const Code &code);
    void updateCode(const Code &code);
    bool deleteCode(const QUuid &id);
    void setCodeParent(const QUuid &id, const std::optional<QUuid> &parentId);
    void mergeCode(const QUuid &sourceId, const QUuid &into);
    bool deleteCodePromotingChildren(const QUuid &id);

    void insertCodeAssignment(const CodeAssignment &assignment);
    void updateCodeAssignment(const CodeAssignment &assignment);
    bool deleteCodeAssignment(const QUuid &id);
    void insertCodeAssignments(const QList<CodeAssignment> &assignments, const QList<FindingEvidence> &evidence = {});
    QList<FindingEvidence> deleteCodeAssignmentsCapturingEvidence(const QList<QUuid> &ids);

    void insertFinding(const Finding &finding);
    void updateFinding(const Finding &finding);
    // The stored row as `change` leaves it, read and written in one transaction; none when it is no longer stored.
    std::optional<Finding> updateFinding(const QUuid &id, const std::function<void(Finding &finding)> &change);
    bool deleteFinding(const QUuid &id);
    bool addFindingEvidence(const FindingEvidence &link);
    void updateFindingEvidence(const FindingEvidence &link);
    bool deleteFindingEvidence(const QUuid &id);

    void saveInterviewProfile(const InterviewProfile &profile);
    bool deleteInterviewProfile(const QUuid &recordingId);

    void insertResearchMemo(const ResearchMemo &memo);
    void updateResearchMemo(const ResearchMemo &memo);
    std::optional<ResearchMemo> updateResearchMemo(const QUuid &id,
                                                   const std::function<void(ResearchMemo &memo)> &change);
    bool deleteResearchMemo(const QUuid &id);

    void insertResearchQuestion(const ResearchQuestion &question);
    void updateResearchQuestion(const ResearchQuestion &question);
    std::optional<ResearchQuestion>
    updateResearchQuestion(const QUuid &id, const std::function<void(ResearchQuestion &question)> &change);
    bool deleteResearchQuestion(const QUuid &id);

    void insertSynthesisCandidates(const QList<SynthesisCandidate> &candidates);
    int deletePendingSynthesisCandidates(const QUuid &forResearchQuestionId);
    int replacePendingSynthesisCandidates(const QUuid &forResearchQuestionId,
                                          const QList<SynthesisCandidate> &candidates);
    Finding acceptSynthesisCandidate(const QUuid &id, const QString &title, const std::optional<QString> &editedClaim,
                                     const QString &decisionNote, const QDateTime &acceptedAt);
    bool dismissSynthesisCandidate(const QUuid &id, const QString &decisionNote, const QDateTime &decidedAt);

signals:
    // What the writes of the last turn of the event loop changed; once per turn at most, never empty.
    void changed(const ProjectChanges &changes);

private:
    class ChangeRelay;
    friend class KeptDraftsHolder;

    const BrevaneDatabase &store() const { return m_bundle.database(); }
    void listenToStore();
    void receive(const QObject *writer, const ChangeSet &changes);
    void flushChanges();
    void countRead(Job *job);
    Job *endWithSession(Job *job);

    QProjectBundle m_bundle;
    JobRunner &m_jobs;
    std::shared_ptr<ChangeRelay> m_relay;
    ProjectChanges m_pending;
    bool m_flushScheduled = false;
    int m_readsInFlight = 0;
    // Every job started for this project that has not ended yet.
    QList<QPointer<Job>> m_jobsInFlight;
    OwnedSavers m_pendingWriting;
    // Every kind of writing kept after the store refused it, in the order the kinds were first kept.
    std::vector<std::unique_ptr<KeptDraftsHolder>> m_keptDrafts;
};
