#include "ProjectSession.h"

#include "JobRunner.h"

namespace {

// Writes that move coding also move the evidence that hangs on it (the store's trigger and merges do that).
constexpr ProjectChanges codingChanges = ProjectChange::codeAssignments | ProjectChange::evidence;
// A transcript replaced or removed takes its speakers and the coding on its lines with it.
constexpr ProjectChanges transcriptChanges
    = ProjectChange::recordings | ProjectChange::segments | ProjectChange::speakers | codingChanges;

} // namespace

ProjectSession::ProjectSession(QProjectBundle bundle, JobRunner &jobs, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_jobs(jobs)
{ }

ProjectSession::~ProjectSession()
{
    emit closing();
}

void ProjectSession::replaceBundle(const QProjectBundle &bundle)
{
    m_bundle = bundle;
}

void ProjectSession::announce(ProjectChanges changes, const QUuid &recordingId)
{
    if (!changes)
        return;
    emit changed(changes, recordingId);
    if (changes.testFlag(ProjectChange::project))
        emit projectChanged();
    if (changes.testFlag(ProjectChange::recordings))
        emit recordingsChanged();
    if (changes.testFlag(ProjectChange::segments))
        emit segmentsChanged(recordingId);
    if (changes.testFlag(ProjectChange::speakers))
        emit speakersChanged(recordingId);
    if (changes.testFlag(ProjectChange::codes))
        emit codesChanged();
    if (changes.testFlag(ProjectChange::codeAssignments))
        emit codeAssignmentsChanged(recordingId);
    if (changes.testFlag(ProjectChange::findings))
        emit findingsChanged();
    if (changes.testFlag(ProjectChange::evidence))
        emit evidenceChanged();
    if (changes.testFlag(ProjectChange::memos))
        emit memosChanged();
    if (changes.testFlag(ProjectChange::questions))
        emit questionsChanged();
    if (changes.testFlag(ProjectChange::profiles))
        emit profilesChanged();
    if (changes.testFlag(ProjectChange::synthesisCandidates))
        emit synthesisCandidatesChanged();
}

QUuid ProjectSession::recordingOfSegment(const QUuid &segmentId) const
{
    const std::optional<Segment> segment = store().fetchSegment(segmentId);
    return segment ? segment->recordingId : QUuid();
}

// Reads.

std::optional<Project> ProjectSession::fetchProject() const
{
    return store().fetchProject();
}
QList<Recording> ProjectSession::fetchAllRecordings() const
{
    return store().fetchAllRecordings();
}
std::optional<Recording> ProjectSession::fetchRecording(const QUuid &id) const
{
    return store().fetchRecording(id);
}
QList<DiarizationSegment> ProjectSession::fetchAllDiarizationSegments() const
{
    return store().fetchAllDiarizationSegments();
}
QList<Segment> ProjectSession::fetchAllSegments() const
{
    return store().fetchAllSegments();
}
QList<Segment> ProjectSession::fetchRecordingSegments(const QUuid &recordingId) const
{
    return store().fetchRecordingSegments(recordingId);
}
RecordingTranscript ProjectSession::fetchTranscript(const QUuid &recordingId) const
{
    return store().fetchTranscript(recordingId);
}
std::optional<Segment> ProjectSession::fetchSegment(const QUuid &id) const
{
    return store().fetchSegment(id);
}
SegmentContext ProjectSession::fetchContext(const QUuid &segmentId) const
{
    return store().fetchContext(segmentId);
}
QList<Speaker> ProjectSession::fetchAllSpeakers() const
{
    return store().fetchAllSpeakers();
}
QList<Speaker> ProjectSession::fetchRecordingSpeakers(const QUuid &recordingId) const
{
    return store().fetchRecordingSpeakers(recordingId);
}
std::optional<Speaker> ProjectSession::fetchSpeaker(const QUuid &id) const
{
    return store().fetchSpeaker(id);
}
QList<Code> ProjectSession::fetchAllCodes() const
{
    return store().fetchAllCodes();
}
std::optional<Code> ProjectSession::fetchCode(const QUuid &id) const
{
    return store().fetchCode(id);
}
QList<CodeAssignment> ProjectSession::fetchAllCodeAssignments() const
{
    return store().fetchAllCodeAssignments();
}
std::optional<CodeAssignment> ProjectSession::fetchCodeAssignment(const QUuid &id) const
{
    return store().fetchCodeAssignment(id);
}
QList<CodeAssignment> ProjectSession::fetchCodeAssignments(const QUuid &forSegmentId) const
{
    return store().fetchCodeAssignments(forSegmentId);
}
QList<CodeAssignment> ProjectSession::fetchRecordingCodeAssignments(const QUuid &recordingId) const
{
    return store().fetchRecordingCodeAssignments(recordingId);
}
QList<Finding> ProjectSession::fetchAllFindings() const
{
    return store().fetchAllFindings();
}
QList<FindingEvidence> ProjectSession::fetchEvidence(const QUuid &forFindingId) const
{
    return store().fetchEvidence(forFindingId);
}
QList<InterviewProfile> ProjectSession::fetchAllInterviewProfiles() const
{
    return store().fetchAllInterviewProfiles();
}
std::optional<InterviewProfile> ProjectSession::fetchInterviewProfile(const QUuid &recordingId) const
{
    return store().fetchInterviewProfile(recordingId);
}
QList<ResearchMemo> ProjectSession::fetchAllResearchMemos() const
{
    return store().fetchAllResearchMemos();
}
QList<ResearchQuestion> ProjectSession::fetchAllResearchQuestions() const
{
    return store().fetchAllResearchQuestions();
}
QList<SynthesisCandidate> ProjectSession::fetchSynthesisCandidates(const QUuid &forResearchQuestionId) const
{
    return store().fetchSynthesisCandidates(forResearchQuestionId);
}
QList<SynthesisCandidate> ProjectSession::fetchAllSynthesisCandidates() const
{
    return store().fetchAllSynthesisCandidates();
}

// Writes.

void ProjectSession::saveProject(const Project &project)
{
    store().saveProject(project);
    announce(ProjectChange::project);
}

void ProjectSession::insertRecording(const Recording &recording)
{
    store().insertRecording(recording);
    announce(ProjectChange::recordings, recording.id);
}

void ProjectSession::updateRecording(const Recording &recording)
{
    store().updateRecording(recording);
    announce(ProjectChange::recordings, recording.id);
}

void ProjectSession::updateRecordingStatus(const QUuid &id, RecordingStatus status)
{
    store().updateRecordingStatus(id, status);
    announce(ProjectChange::recordings, id);
}

void ProjectSession::commitTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                               const QList<Speaker> &speakers,
                                               const QList<DiarizationSegment> &diarizationSegments)
{
    store().commitTranscriptionResult(recordingId, segments, speakers, diarizationSegments);
    announce(transcriptChanges, recordingId);
}

void ProjectSession::replaceTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                                const QList<Speaker> &speakers,
                                                const QList<DiarizationSegment> &diarizationSegments)
{
    store().replaceTranscriptionResult(recordingId, segments, speakers, diarizationSegments);
    announce(transcriptChanges, recordingId);
}

void ProjectSession::clearTranscriptionResult(const QUuid &recordingId)
{
    store().clearTranscriptionResult(recordingId);
    announce(transcriptChanges, recordingId);
}

void ProjectSession::deleteRecordingCascade(const QUuid &recordingId)
{
    store().deleteRecordingCascade(recordingId);
    announce(transcriptChanges | ProjectChange::profiles | ProjectChange::memos, recordingId);
}

void ProjectSession::updateSegment(const Segment &segment)
{
    store().updateSegment(segment);
    announce(ProjectChange::segments, segment.recordingId);
}

SegmentSplitResult ProjectSession::splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset)
{
    SegmentSplitResult result = store().splitSegmentCapturingUndo(id, atOffset);
    announce(ProjectChange::segments | codingChanges, result.left.recordingId);
    return result;
}

SegmentSplitResult ProjectSession::splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset, const QUuid &rightId)
{
    SegmentSplitResult result = store().splitSegmentCapturingUndo(id, atOffset, rightId);
    announce(ProjectChange::segments | codingChanges, result.left.recordingId);
    return result;
}

QList<StructuralEditSnapshot> ProjectSession::mergeSegmentRunsCapturingUndo(const QList<QList<QUuid>> &runs)
{
    QList<StructuralEditSnapshot> snapshots = store().mergeSegmentRunsCapturingUndo(runs);
    if (!snapshots.isEmpty())
        announce(ProjectChange::segments | codingChanges, snapshots.first().recordingId());
    return snapshots;
}

SegmentMergeResult ProjectSession::mergeSegmentsCapturingUndo(const QUuid &firstId, const QUuid &secondId)
{
    SegmentMergeResult result = store().mergeSegmentsCapturingUndo(firstId, secondId);
    announce(ProjectChange::segments | codingChanges, result.merged.recordingId);
    return result;
}

SegmentTextEditResult ProjectSession::updateSegmentTextCapturingUndo(const QUuid &id, const QString &newText)
{
    SegmentTextEditResult result = store().updateSegmentTextCapturingUndo(id, newText);
    announce(ProjectChange::segments | codingChanges, result.updated.recordingId);
    return result;
}

bool ProjectSession::restoreStructuralSnapshot(const StructuralEditSnapshot &snapshot)
{
    const bool renumbered = store().restoreStructuralSnapshot(snapshot);
    announce(ProjectChange::segments | codingChanges, snapshot.recordingId());
    return renumbered;
}

bool ProjectSession::restoreStructuralSnapshots(const QList<StructuralEditSnapshot> &snapshots)
{
    const bool renumbered = store().restoreStructuralSnapshots(snapshots);
    QUuid recordingId;
    for (const StructuralEditSnapshot &snapshot : snapshots) {
        if (!recordingId.isNull() && recordingId != snapshot.recordingId()) {
            recordingId = QUuid();
            break;
        }
        recordingId = snapshot.recordingId();
    }
    announce(ProjectChange::segments | codingChanges, recordingId);
    return renumbered;
}

void ProjectSession::insertSpeaker(const Speaker &speaker)
{
    store().insertSpeaker(speaker);
    announce(ProjectChange::speakers, speaker.recordingId);
}

void ProjectSession::updateSpeaker(const Speaker &speaker)
{
    store().updateSpeaker(speaker);
    announce(ProjectChange::speakers, speaker.recordingId);
}

void ProjectSession::mergeSpeaker(const QUuid &sourceId, const QUuid &into)
{
    const std::optional<Speaker> target = store().fetchSpeaker(into);
    store().mergeSpeaker(sourceId, into);
    announce(ProjectChange::speakers | ProjectChange::segments, target ? target->recordingId : QUuid());
}

void ProjectSession::insertCode(const Code &code)
{
    store().insertCode(code);
    announce(ProjectChange::codes);
}

void ProjectSession::updateCode(const Code &code)
{
    store().updateCode(code);
    announce(ProjectChange::codes);
}

bool ProjectSession::deleteCode(const QUuid &id)
{
    const bool deleted = store().deleteCode(id);
    if (deleted)
        announce(ProjectChange::codes | codingChanges);
    return deleted;
}

void ProjectSession::setCodeParent(const QUuid &id, const std::optional<QUuid> &parentId)
{
    store().setCodeParent(id, parentId);
    announce(ProjectChange::codes);
}

void ProjectSession::mergeCode(const QUuid &sourceId, const QUuid &into)
{
    store().mergeCode(sourceId, into);
    announce(ProjectChange::codes | codingChanges);
}

bool ProjectSession::deleteCodePromotingChildren(const QUuid &id)
{
    const bool deleted = store().deleteCodePromotingChildren(id);
    if (deleted)
        announce(ProjectChange::codes | codingChanges);
    return deleted;
}

void ProjectSession::insertCodeAssignment(const CodeAssignment &assignment)
{
    store().insertCodeAssignment(assignment);
    announce(ProjectChange::codeAssignments, recordingOfSegment(assignment.segmentId));
}

void ProjectSession::updateCodeAssignment(const CodeAssignment &assignment)
{
    store().updateCodeAssignment(assignment);
    announce(codingChanges, recordingOfSegment(assignment.segmentId));
}

bool ProjectSession::deleteCodeAssignment(const QUuid &id)
{
    const std::optional<CodeAssignment> assignment = store().fetchCodeAssignment(id);
    const bool deleted = store().deleteCodeAssignment(id);
    if (deleted)
        announce(codingChanges, assignment ? recordingOfSegment(assignment->segmentId) : QUuid());
    return deleted;
}

void ProjectSession::insertCodeAssignments(const QList<CodeAssignment> &assignments,
                                           const QList<FindingEvidence> &evidence)
{
    store().insertCodeAssignments(assignments, evidence);
    if (!assignments.isEmpty())
        announce(codingChanges, recordingOfSegment(assignments.first().segmentId));
}

QList<FindingEvidence> ProjectSession::deleteCodeAssignmentsCapturingEvidence(const QList<QUuid> &ids)
{
    const std::optional<CodeAssignment> first = ids.isEmpty() ? std::nullopt : store().fetchCodeAssignment(ids.first());
    QList<FindingEvidence> links = store().deleteCodeAssignmentsCapturingEvidence(ids);
    if (!ids.isEmpty())
        announce(codingChanges, first ? recordingOfSegment(first->segmentId) : QUuid());
    return links;
}

void ProjectSession::insertFinding(const Finding &finding)
{
    store().insertFinding(finding);
    announce(ProjectChange::findings);
}

void ProjectSession::updateFinding(const Finding &finding)
{
    store().updateFinding(finding);
    announce(ProjectChange::findings);
}

bool ProjectSession::deleteFinding(const QUuid &id)
{
    const bool deleted = store().deleteFinding(id);
    if (deleted)
        announce(ProjectChange::findings | ProjectChange::evidence | ProjectChange::memos
                 | ProjectChange::synthesisCandidates);
    return deleted;
}

bool ProjectSession::addFindingEvidence(const FindingEvidence &link)
{
    const bool added = store().addFindingEvidence(link);
    if (added)
        announce(ProjectChange::evidence);
    return added;
}

void ProjectSession::updateFindingEvidence(const FindingEvidence &link)
{
    store().updateFindingEvidence(link);
    announce(ProjectChange::evidence);
}

bool ProjectSession::deleteFindingEvidence(const QUuid &id)
{
    const bool deleted = store().deleteFindingEvidence(id);
    if (deleted)
        announce(ProjectChange::evidence);
    return deleted;
}

void ProjectSession::saveInterviewProfile(const InterviewProfile &profile)
{
    store().saveInterviewProfile(profile);
    announce(ProjectChange::profiles, profile.recordingId);
}

bool ProjectSession::deleteInterviewProfile(const QUuid &recordingId)
{
    const bool deleted = store().deleteInterviewProfile(recordingId);
    if (deleted)
        announce(ProjectChange::profiles, recordingId);
    return deleted;
}

void ProjectSession::insertResearchMemo(const ResearchMemo &memo)
{
    store().insertResearchMemo(memo);
    announce(ProjectChange::memos);
}

void ProjectSession::updateResearchMemo(const ResearchMemo &memo)
{
    store().updateResearchMemo(memo);
    announce(ProjectChange::memos);
}

bool ProjectSession::deleteResearchMemo(const QUuid &id)
{
    const bool deleted = store().deleteResearchMemo(id);
    if (deleted)
        announce(ProjectChange::memos);
    return deleted;
}

void ProjectSession::insertResearchQuestion(const ResearchQuestion &question)
{
    store().insertResearchQuestion(question);
    announce(ProjectChange::questions);
}

void ProjectSession::updateResearchQuestion(const ResearchQuestion &question)
{
    store().updateResearchQuestion(question);
    announce(ProjectChange::questions);
}

bool ProjectSession::deleteResearchQuestion(const QUuid &id)
{
    const bool deleted = store().deleteResearchQuestion(id);
    if (deleted)
        announce(ProjectChange::questions | ProjectChange::findings | ProjectChange::memos);
    return deleted;
}

void ProjectSession::insertSynthesisCandidates(const QList<SynthesisCandidate> &candidates)
{
    store().insertSynthesisCandidates(candidates);
    announce(ProjectChange::synthesisCandidates);
}

int ProjectSession::deletePendingSynthesisCandidates(const QUuid &forResearchQuestionId)
{
    const int deleted = store().deletePendingSynthesisCandidates(forResearchQuestionId);
    if (deleted > 0)
        announce(ProjectChange::synthesisCandidates);
    return deleted;
}

int ProjectSession::replacePendingSynthesisCandidates(const QUuid &forResearchQuestionId,
                                                      const QList<SynthesisCandidate> &candidates)
{
    const int replaced = store().replacePendingSynthesisCandidates(forResearchQuestionId, candidates);
    if (replaced > 0 || !candidates.isEmpty())
        announce(ProjectChange::synthesisCandidates);
    return replaced;
}

Finding ProjectSession::acceptSynthesisCandidate(const QUuid &id, const QString &title,
                                                 const std::optional<QString> &editedClaim, const QString &decisionNote,
                                                 const QDateTime &acceptedAt)
{
    Finding finding = store().acceptSynthesisCandidate(id, title, editedClaim, decisionNote, acceptedAt);
    announce(ProjectChange::synthesisCandidates | ProjectChange::findings | ProjectChange::evidence);
    return finding;
}

bool ProjectSession::dismissSynthesisCandidate(const QUuid &id, const QString &decisionNote, const QDateTime &decidedAt)
{
    const bool dismissed = store().dismissSynthesisCandidate(id, decisionNote, decidedAt);
    if (dismissed)
        announce(ProjectChange::synthesisCandidates);
    return dismissed;
}
