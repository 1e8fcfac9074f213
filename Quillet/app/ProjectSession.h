#pragma once

#include <BrevaneData/QProjectBundle.h>

#include <QFlags>
#include <QObject>
#include <QUuid>

class JobRunner;

// What a write changed, so every screen showing it can refresh.
enum class ProjectChange : unsigned {
    project = 1u << 0,
    recordings = 1u << 1,
    segments = 1u << 2,
    speakers = 1u << 3,
    codes = 1u << 4,
    codeAssignments = 1u << 5,
    findings = 1u << 6,
    evidence = 1u << 7,
    memos = 1u << 8,
    questions = 1u << 9,
    profiles = 1u << 10,
    synthesisCandidates = 1u << 11,
};
Q_DECLARE_FLAGS(ProjectChanges, ProjectChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProjectChanges)

// The open project as the screens see it: one per open package, the one way screens read and write project data,
// and the one place that tells them what changed. Every write is the store's single transaction; when it
// succeeds the session names what it changed (codesChanged, segmentsChanged(recordingId), …), so a rename shows in
// the sidebar, the screen and the window at once. A write that throws changes nothing and announces nothing.
//
// Reads and writes are synchronous, as the store's are, and may also be called from workers; long work should
// take storeForJobs() (a copy of the store handle sharing the one connection) and announce() its change back on
// the GUI thread once it has finished.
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
    // For work on the job runner: a store handle to read and write with off the GUI thread.
    BrevaneDatabase storeForJobs() const { return m_bundle.database(); }
    // Tells the screens about a change made outside the session's own writes (by a job, through storeForJobs).
    // A null recording id means "one or more recordings".
    void announce(ProjectChanges changes, const QUuid &recordingId = {});

    // Reads.
    std::optional<Project> fetchProject() const;
    QList<Recording> fetchAllRecordings() const;
    std::optional<Recording> fetchRecording(const QUuid &id) const;
    QList<DiarizationSegment> fetchAllDiarizationSegments() const;
    QList<Segment> fetchAllSegments() const;
    QList<Segment> fetchRecordingSegments(const QUuid &recordingId) const;
    RecordingTranscript fetchTranscript(const QUuid &recordingId) const;
    std::optional<Segment> fetchSegment(const QUuid &id) const;
    SegmentContext fetchContext(const QUuid &segmentId) const;
    QList<Speaker> fetchAllSpeakers() const;
    QList<Speaker> fetchRecordingSpeakers(const QUuid &recordingId) const;
    std::optional<Speaker> fetchSpeaker(const QUuid &id) const;
    QList<Code> fetchAllCodes() const;
    std::optional<Code> fetchCode(const QUuid &id) const;
    QList<CodeAssignment> fetchAllCodeAssignments() const;
    std::optional<CodeAssignment> fetchCodeAssignment(const QUuid &id) const;
    QList<CodeAssignment> fetchCodeAssignments(const QUuid &forSegmentId) const;
    QList<CodeAssignment> fetchRecordingCodeAssignments(const QUuid &recordingId) const;
    QList<Finding> fetchAllFindings() const;
    QList<FindingEvidence> fetchEvidence(const QUuid &forFindingId) const;
    QList<InterviewProfile> fetchAllInterviewProfiles() const;
    std::optional<InterviewProfile> fetchInterviewProfile(const QUuid &recordingId) const;
    QList<ResearchMemo> fetchAllResearchMemos() const;
    QList<ResearchQuestion> fetchAllResearchQuestions() const;
    QList<SynthesisCandidate> fetchSynthesisCandidates(const QUuid &forResearchQuestionId) const;
    QList<SynthesisCandidate> fetchAllSynthesisCandidates() const;

    // Writes; each announces what it changed once it has succeeded.
    void saveProject(const Project &project);

    void insertRecording(const Recording &recording);
    void updateRecording(const Recording &recording);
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
    QList<StructuralEditSnapshot> mergeSegmentRunsCapturingUndo(const QList<QList<QUuid>> &runs);
    SegmentMergeResult mergeSegmentsCapturingUndo(const QUuid &firstId, const QUuid &secondId);
    SegmentTextEditResult updateSegmentTextCapturingUndo(const QUuid &id, const QString &newText);
    // True when the recording's lines were renumbered to make room (see BrevaneDatabase).
    bool restoreStructuralSnapshot(const StructuralEditSnapshot &snapshot);
    bool restoreStructuralSnapshots(const QList<StructuralEditSnapshot> &snapshots);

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
    bool deleteFinding(const QUuid &id);
    bool addFindingEvidence(const FindingEvidence &link);
    void updateFindingEvidence(const FindingEvidence &link);
    bool deleteFindingEvidence(const QUuid &id);

    void saveInterviewProfile(const InterviewProfile &profile);
    bool deleteInterviewProfile(const QUuid &recordingId);

    void insertResearchMemo(const ResearchMemo &memo);
    void updateResearchMemo(const ResearchMemo &memo);
    bool deleteResearchMemo(const QUuid &id);

    void insertResearchQuestion(const ResearchQuestion &question);
    void updateResearchQuestion(const ResearchQuestion &question);
    bool deleteResearchQuestion(const QUuid &id);

    void insertSynthesisCandidates(const QList<SynthesisCandidate> &candidates);
    int deletePendingSynthesisCandidates(const QUuid &forResearchQuestionId);
    int replacePendingSynthesisCandidates(const QUuid &forResearchQuestionId,
                                          const QList<SynthesisCandidate> &candidates);
    Finding acceptSynthesisCandidate(const QUuid &id, const QString &title, const std::optional<QString> &editedClaim,
                                     const QString &decisionNote, const QDateTime &acceptedAt);
    bool dismissSynthesisCandidate(const QUuid &id, const QString &decisionNote, const QDateTime &decidedAt);

signals:
    // The project is closing: the last moment to store what editors still hold. The session is fully usable
    // while this is emitted, and gone right after.
    void closing();
    // Every change, with what it touched; the specific signals below follow it.
    void changed(ProjectChanges changes, const QUuid &recordingId);
    void projectChanged();
    void recordingsChanged();
    // For segments, speakers and coding of one recording; a null id means one or more recordings.
    void segmentsChanged(const QUuid &recordingId);
    void speakersChanged(const QUuid &recordingId);
    void codeAssignmentsChanged(const QUuid &recordingId);
    void codesChanged();
    void findingsChanged();
    void evidenceChanged();
    void memosChanged();
    void questionsChanged();
    void profilesChanged();
    void synthesisCandidatesChanged();

private:
    const BrevaneDatabase &store() const { return m_bundle.database(); }
    // The recording a line belongs to, for naming a change; null when the line is not stored.
    QUuid recordingOfSegment(const QUuid &segmentId) const;

    QProjectBundle m_bundle;
    JobRunner &m_jobs;
};
