#pragma once

#include "CaseEvidence.h"
#include "CitedEvidenceCount.h"
#include "CodingTally.h"
#include "DatabaseMigrator.h"
#include "DatabaseQueue.h"
#include "Excerpt.h"
#include "QuestionThread.h"
#include "QuestionThreadCounts.h"
#include "ResearchOverview.h"
#include "SegmentEditError.h"
#include "StructuralEditSnapshot.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/DiarizationSegment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>
#include <BrevaneModel/SynthesisCandidate.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The lines directly before and after one transcript line of the same recording.
struct SegmentContext
{
    std::optional<Segment> previous;
    std::optional<Segment> next;
};

// One recording's transcript as the editor shows it, read in one transaction so the three lists agree.
struct RecordingTranscript
{
    // In reading order (orderIndex).
    QList<Segment> segments;
    QList<Speaker> speakers;
    // Every assignment on those lines, whatever its status.
    QList<CodeAssignment> assignments;
};

// The lines a structural edit touched, as the edit left them, read in its own transaction: a screen that shows the
// recording patches what it shows from this and reads nothing again.
struct EditedLines
{
    // The touched lines still stored, in reading order, and every assignment on them (any status, store order).
    QList<Segment> lines;
    QList<CodeAssignment> assignments;
    // The touched lines the edit removed.
    QList<QUuid> removedIds;
    // Only when the edit renumbered the recording: every line's new orderIndex (the order itself is unchanged).
    QHash<QUuid, qint64> orderIndexes;
};

struct SegmentSplitResult
{
    Segment left;
    Segment right;
    StructuralEditSnapshot snapshot;
    // The line left no free place after it, so every line of the recording took a new orderIndex.
    bool renumbered = false;
    EditedLines edited;
};

struct SegmentMergeResult
{
    Segment merged;
    StructuralEditSnapshot snapshot;
    EditedLines edited;
};

struct SegmentRunsMergeResult
{
    // In the order the merges were made.
    QList<StructuralEditSnapshot> snapshots;
    EditedLines edited;
};

struct SegmentTextEditResult
{
    Segment updated;
    StructuralEditSnapshot snapshot;
    // The line with its coding as the edit moved it.
    EditedLines edited;
};

struct StructuralRestoreResult
{
    // The recording's lines were renumbered to make room for a line brought back.
    bool renumbered = false;
    EditedLines edited;
};

// The store of one open project. Every public operation is exactly one transaction on the project's serial
// connection: a read sees one consistent state, a write either takes full effect or leaves nothing behind.
// Operations are synchronous, may be called from any thread, and never call one another. Copies share the one
// connection, which closes when the last copy is gone.
class BrevaneDatabase
{
public:
    using SegmentEditError = ::SegmentEditError;

    // Opens the database file (creating it when missing) and applies every pending migration.
    explicit BrevaneDatabase(const QString &path);
    // Applies every pending migration on a connection opened by the caller.
    explicit BrevaneDatabase(std::shared_ptr<DatabaseQueue> dbQueue);
    // The store on a connection exactly as the caller hands it over, migrating nothing: one the caller has
    // brought up to date itself, or a project that cannot be written and whose pending migrations only add
    // lookups, which it reads correctly without (QProjectBundle::open decides).
    static BrevaneDatabase asIs(std::shared_ptr<DatabaseQueue> dbQueue);

    // The named migrations of the project schema, built anew on each call.
    static DatabaseMigrator migrator();

    std::shared_ptr<DatabaseQueue> dbQueue() const { return m_dbQueue; }

    // Project header: the one row of table `project`.
    std::optional<Project> fetchProject() const;
    void saveProject(const Project &project) const;
    // The stored header (an empty one when none is stored yet) as `change` leaves it, read and written in one
    // transaction, so a change to one field keeps what another writer stored in the others; gives what was stored.
    Project updateProject(const std::function<void(Project &project)> &change) const;

    void insertRecording(const Recording &recording) const;
    QList<Recording> fetchAllRecordings() const;
    std::optional<Recording> fetchRecording(const QUuid &id) const;
    void updateRecording(const Recording &recording) const;
    // Gives the stored recording a new name, read and written in one transaction; gives it as stored, or none
    // (changing nothing) when no such recording is stored.
    std::optional<Recording> renameRecording(const QUuid &id, const QString &displayName,
                                             const QDateTime &updatedAt) const;
    // Removes the row alone; deleteRecordingCascade removes an interview with everything on it.
    bool deleteRecording(const QUuid &id) const;

    void insertDiarizationSegment(const DiarizationSegment &turn) const;
    QList<DiarizationSegment> fetchAllDiarizationSegments() const;
    std::optional<DiarizationSegment> fetchDiarizationSegment(const QUuid &id) const;
    void updateDiarizationSegment(const DiarizationSegment &turn) const;
    bool deleteDiarizationSegment(const QUuid &id) const;

    void insertSegment(const Segment &segment) const;
    QList<Segment> fetchAllSegments() const;
    std::optional<Segment> fetchSegment(const QUuid &id) const;
    void updateSegment(const Segment &segment) const;
    bool deleteSegment(const QUuid &id) const;
    // One recording's lines in reading order (orderIndex); reads only that recording's rows.
    QList<Segment> fetchRecordingSegments(const QUuid &recordingId) const;
    RecordingTranscript fetchTranscript(const QUuid &recordingId) const;
    // The neighbours of a line by orderIndex within its recording; both absent when the line is not stored.
    SegmentContext fetchContext(const QUuid &segmentId) const;

    // Structural edits of transcript lines. Each keeps the coding on the same words (assignments keep their
    // identifiers, so evidence follows them) and, in its capturing form, returns the snapshot that undoes it.
    // Split at a character offset strictly inside the text: the line keeps its id and becomes the left part.
    SegmentSplitResult splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset) const;
    // The same split with the identifier the right part takes, so a redone split brings back the line that
    // later steps of an undo history name.
    SegmentSplitResult splitSegmentCapturingUndo(const QUuid &id, qint64 atOffset, const QUuid &rightId) const;
    std::pair<Segment, Segment> splitSegment(const QUuid &id, qint64 atOffset) const;
    // Merges a line with the line directly after it in the same recording; the first keeps its id.
    SegmentMergeResult mergeSegmentsCapturingUndo(const QUuid &firstId, const QUuid &secondId) const;
    Segment mergeSegments(const QUuid &firstId, const QUuid &secondId) const;
    // Merges every run of lines into its first line, one line at a time, in one transaction: every merge is
    // made or, when one fails, none. The snapshots are in the order the merges were made.
    SegmentRunsMergeResult mergeSegmentRunsCapturingUndo(const QList<QList<QUuid>> &runs) const;
    SegmentTextEditResult updateSegmentTextCapturingUndo(const QUuid &id, const QString &newText) const;
    Segment updateSegmentText(const QUuid &id, const QString &newText) const;
    // A recording's lines read in ascending orderIndex; the numbers are not consecutive once lines were split or
    // merged. The edits above move no other line, except when a line has no free number after it: then every
    // line of the recording is renumbered (in the same order), and the result says so.
    //
    // Puts back what a structural edit changed; only valid on the state that edit left. True when the recording's
    // lines were renumbered to make room for a line brought back.
    bool restoreStructuralSnapshot(const StructuralEditSnapshot &snapshot) const;
    // Restores several snapshots, in the order given (newest edit first), in one transaction: all of them are
    // undone or, when one fails, none.
    StructuralRestoreResult restoreStructuralSnapshots(const QList<StructuralEditSnapshot> &snapshots) const;

    void insertSpeaker(const Speaker &speaker) const;
    QList<Speaker> fetchAllSpeakers() const;
    QList<Speaker> fetchRecordingSpeakers(const QUuid &recordingId) const;
    std::optional<Speaker> fetchSpeaker(const QUuid &id) const;
    void updateSpeaker(const Speaker &speaker) const;
    bool deleteSpeaker(const QUuid &id) const;
    // Moves every line of the source speaker to the target and deletes the source speaker.
    void mergeSpeaker(const QUuid &sourceId, const QUuid &into) const;

    void insertCode(const Code &code) const;
    QList<Code> fetchAllCodes() const;
    std::optional<Code> fetchCode(const QUuid &id) const;
    void updateCode(const Code &code) const;
    // Deletes the code and its coding: a code's assignments go with it (and their evidence links with them),
    // so no orphaned coding keeps counting in coverage and synthesis. Child codes keep naming it.
    bool deleteCode(const QUuid &id) const;

    // Codebook hierarchy edits; each refuses an edit that would make a code its own ancestor.
    void setCodeParent(const QUuid &id, const std::optional<QUuid> &parentId) const;
    // The source code disappears; the target takes over its coding (duplicates folded, their evidence moved)
    // and its direct sub-codes. A target anywhere below the source first takes the source's place in the tree,
    // so no code is lost and no loop is made.
    void mergeCode(const QUuid &sourceId, const QUuid &into) const;
    // Deletes the code with its coding, like deleteCode, after making its children top-level.
    bool deleteCodePromotingChildren(const QUuid &id) const;

    void insertCodeAssignment(const CodeAssignment &assignment) const;
    QList<CodeAssignment> fetchAllCodeAssignments() const;
    std::optional<CodeAssignment> fetchCodeAssignment(const QUuid &id) const;
    void updateCodeAssignment(const CodeAssignment &assignment) const;
    bool deleteCodeAssignment(const QUuid &id) const;
    // Several assignments, with evidence links to bring back, in one transaction: all of them or none.
    void insertCodeAssignments(const QList<CodeAssignment> &assignments,
                               const QList<FindingEvidence> &evidence = {}) const;
    // Deletes the assignments in one transaction (all or none) and gives the evidence links deleted with them,
    // so that an undo can put them back.
    QList<FindingEvidence> deleteCodeAssignmentsCapturingEvidence(const QList<QUuid> &ids) const;
    QList<CodeAssignment> fetchCodeAssignments(const QUuid &forSegmentId) const;
    // Every assignment on the lines of one recording, whatever its status.
    QList<CodeAssignment> fetchRecordingCodeAssignments(const QUuid &recordingId) const;
    qint64 countSegments() const;

    void insertFinding(const Finding &finding) const;
    // Most recently changed first.
    QList<Finding> fetchAllFindings() const;
    std::optional<Finding> fetchFinding(const QUuid &id) const;
    void updateFinding(const Finding &finding) const;
    // The stored finding as `change` leaves it, read and written in one transaction, so a change to some fields
    // keeps what another writer stored in the others; gives it as stored, or none (changing nothing) when no such
    // finding is stored.
    std::optional<Finding> updateFinding(const QUuid &id, const std::function<void(Finding &finding)> &change) const;
    // Deletes the finding with its evidence links and clears the memos' focus on it.
    bool deleteFinding(const QUuid &id) const;
    // Oldest first.
    QList<FindingEvidence> fetchEvidence(const QUuid &forFindingId) const;
    // False, writing nothing, when the finding already links that assignment.
    bool addFindingEvidence(const FindingEvidence &link) const;
    void updateFindingEvidence(const FindingEvidence &link) const;
    bool deleteFindingEvidence(const QUuid &id) const;

    QList<InterviewProfile> fetchAllInterviewProfiles() const;
    std::optional<InterviewProfile> fetchInterviewProfile(const QUuid &recordingId) const;
    // Inserts or overwrites the one profile of the recording.
    void saveInterviewProfile(const InterviewProfile &profile) const;
    bool deleteInterviewProfile(const QUuid &recordingId) const;

    void insertResearchMemo(const ResearchMemo &memo) const;
    // Most recently changed first.
    QList<ResearchMemo> fetchAllResearchMemos() const;
    std::optional<ResearchMemo> fetchResearchMemo(const QUuid &id) const;
    void updateResearchMemo(const ResearchMemo &memo) const;
    // As updateFinding(id, change), for a memo.
    std::optional<ResearchMemo> updateResearchMemo(const QUuid &id,
                                                   const std::function<void(ResearchMemo &memo)> &change) const;
    bool deleteResearchMemo(const QUuid &id) const;

    // Oldest first.
    QList<ResearchQuestion> fetchAllResearchQuestions() const;
    std::optional<ResearchQuestion> fetchResearchQuestion(const QUuid &id) const;
    void insertResearchQuestion(const ResearchQuestion &question) const;
    void updateResearchQuestion(const ResearchQuestion &question) const;
    // As updateFinding(id, change), for a question.
    std::optional<ResearchQuestion>
    updateResearchQuestion(const QUuid &id, const std::function<void(ResearchQuestion &question)> &change) const;
    // Unassigns the question's findings and memos, then deletes it.
    bool deleteResearchQuestion(const QUuid &id) const;

    // Findings drafted by the language model. Decided candidates are never deleted: they are the audit trail.
    void insertSynthesisCandidates(const QList<SynthesisCandidate> &candidates) const;
    // Pending first, then newest first.
    QList<SynthesisCandidate> fetchSynthesisCandidates(const QUuid &forResearchQuestionId) const;
    // Newest first.
    QList<SynthesisCandidate> fetchAllSynthesisCandidates() const;
    int deletePendingSynthesisCandidates(const QUuid &forResearchQuestionId) const;
    // A new batch in place of the question's undecided drafts, in one write: when storing the batch fails, the
    // drafts it was to replace are still there. Returns how many drafts were replaced.
    int replacePendingSynthesisCandidates(const QUuid &forResearchQuestionId,
                                          const QList<SynthesisCandidate> &candidates) const;
    // Creates the finding with one evidence link per cited excerpt (an excerpt cited twice is linked once) and
    // marks the candidate accepted. Without an edited claim the finding takes the drafted one.
    Finding acceptSynthesisCandidate(const QUuid &id, const QString &title, const std::optional<QString> &editedClaim,
                                     const QString &decisionNote, const QDateTime &acceptedAt) const;
    bool dismissSynthesisCandidate(const QUuid &id, const QString &decisionNote, const QDateTime &decidedAt) const;

    // Narrow reads for the analysis screens: what a screen shows, without a line's word timings, each in one
    // transaction. Lines come with empty `words`.
    //
    // Excerpts with their lines, by recording, line, then when coded.
    QList<Excerpt> fetchExcerpts(const ExcerptQuery &query = {}) const;
    // The lines named, by recording and line; an id of no stored line is left out.
    QList<Segment> fetchLines(const QList<QUuid> &segmentIds) const;
    // The lines around each line named (see fetchContext); a line that is not stored has no entry.
    QHash<QUuid, SegmentContext> fetchLineContexts(const QList<QUuid> &segmentIds) const;
    // The evidence of every finding, by finding, oldest first.
    QList<FindingEvidence> fetchAllEvidence() const;

    // Reads for Browse by Code and the codebook.
    //
    // How many assignments each code has, whatever their status, counted without reading them; a code without
    // coding has no entry, and coding whose code is gone still counts under that code's id.
    QHash<QUuid, qint64> fetchCodeAssignmentCounts() const;
    // Each named line's place among its recording's lines in reading order, counted from 0 without the gaps that
    // edits leave in orderIndex: two lines are neighbours exactly when their places differ by one. Reads the
    // recordings' place index only, never their lines; a line not stored has no entry.
    QHash<QUuid, qint64> fetchLineNumbers(const QList<QUuid> &segmentIds) const;
    // The text of every line of the project, by orderIndex across recordings (every first line, then every second
    // line …), lines of equal orderIndex in stored order.
    QList<QString> fetchLineTextsByPosition() const;
    // The findings' evidence that cites coding of any of the codes, whatever its status: what deleting that coding
    // removes with the notes on it. Counted in one statement from the indexes on codeId and assignmentId.
    CitedEvidenceCount fetchEvidenceCitingCodes(const QList<QUuid> &codeIds) const;

    // Reads for findings, the evidence picker and the review queue.
    //
    // Accepted excerpts with their lines that no finding cites: what waits in the evidence review queue. In the
    // order of fetchExcerpts.
    QList<Excerpt> fetchUnlinkedExcerpts() const;
    // Accepted excerpts with their lines that this finding does not cite yet (another finding may): what can still
    // be attached to it. In the order of fetchExcerpts.
    QList<Excerpt> fetchAttachableExcerpts(const QUuid &findingId) const;
    // How many accepted excerpts have their line stored: all that any one finding could cite.
    qint64 countAcceptedExcerpts() const;

    // Reads for research questions, synthesis and memos.
    //
    // Findings and their evidence links per research question, counted in the store; a question that no finding
    // carries has no entry.
    QHash<QUuid, QuestionThreadCounts> fetchQuestionThreadCounts() const;
    // One question's findings with every evidence link they hold, each with the excerpt it cites and its line, and
    // the number of recordings, read in one transaction. An unknown question has no findings.
    QuestionThread fetchQuestionThread(const QUuid &questionId) const;

    // Reads for case comparison and interview profiles.
    //
    // Every evidence link with the status, line and interview of the excerpt it cites, by finding, oldest first
    // (a link whose excerpt or line is gone comes without them).
    QList<CaseEvidence> fetchCaseEvidence() const;
    // The same for the links named, in the same order; an id of no stored link is left out.
    QList<CaseEvidence> fetchCaseEvidence(const QSet<QUuid> &linkIds) const;
    // The profiles of the recordings named, in no particular order; a recording without one is left out.
    QList<InterviewProfile> fetchInterviewProfiles(const QSet<QUuid> &recordingIds) const;

    // Reads for Research Home, the window and the exports.
    //
    // The study counted where it is stored: corpus, coding, cases and memos counted, every finding's evidence
    // counted by role and by the interviews it reaches, and the research questions. A memo or profile whose
    // stored list cannot be read fails it, as any read of them would.
    ResearchOverview fetchResearchOverview() const;
    // Every assignment counted by code, status and where its line lies (recording and speaker).
    QList<CodingTally> fetchCodingTallies() const;
    // The first accepted excerpts in the order the assignments were stored, of codes in the codebook and lines
    // still in a transcript, at most `limit` of them.
    QList<Excerpt> fetchFirstAcceptedExcerpts(int limit) const;
    // Every line (or the lines of one recording) in reading order, without word timings.
    QList<Segment> fetchTranscriptLines(const std::optional<QUuid> &recordingId = std::nullopt) const;
    // The lines that carry at least one assignment, whatever its status, by recording and line, without word
    // timings.
    QList<Segment> fetchCodedLines() const;

    // Transcription results and recording deletion.
    void updateRecordingStatus(const QUuid &id, RecordingStatus status) const;
    void commitTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                   const QList<Speaker> &speakers,
                                   const QList<DiarizationSegment> &diarizationSegments) const;
    // Replaces a recording's transcript and the coding on it; nothing is written for a recording that is gone.
    void replaceTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                    const QList<Speaker> &speakers,
                                    const QList<DiarizationSegment> &diarizationSegments) const;
    void clearTranscriptionResult(const QUuid &recordingId) const;
    // Deletes the recording with its transcript, coding, profile and memo case references. Files stay: the
    // caller removes the media folder once this has succeeded.
    void deleteRecordingCascade(const QUuid &recordingId) const;

private:
    struct Unmigrated
    {
    };
    BrevaneDatabase(std::shared_ptr<DatabaseQueue> dbQueue, Unmigrated);

    std::shared_ptr<DatabaseQueue> m_dbQueue;
};
