/*
 * Runs each store operation as one read or write block on a shared DatabaseQueue and leaves the
 * row work to the record types. Unless it is made by asIs, a database migrates its queue while
 * being constructed, before any method can run. The helpers in the anonymous namespace take the
 * open connection, so several can be combined in one write, and an exception from any of them
 * undoes the whole block. The transcript operations change a recording's rows and its status in
 * the same block, so the two cannot drift apart halfway.
 */
#include "BrevaneDatabase.h"

#include "BrevaneDatabaseError.h"
#include "BrevaneSchema.h"
#include "CodeAssignmentRecord.h"
#include "DiarizationSegmentRecord.h"
#include "InterviewProfileRecord.h"
#include "ProjectRecord.h"
#include "RecordingRecord.h"
#include "ResearchMemoRecord.h"
#include "SegmentRecord.h"
#include "SpeakerRecord.h"

#include <BrevaneModel/StoredForm.h>

namespace {

using Recordings = RecordTable<RecordingRecord>;
using DiarizationSegments = RecordTable<DiarizationSegmentRecord>;
using Segments = RecordTable<SegmentRecord>;
using Speakers = RecordTable<SpeakerRecord>;

// Returns the queue so that migration fits into the initialiser list: if it throws, construction
// fails and no half-migrated BrevaneDatabase exists.
std::shared_ptr<DatabaseQueue> migrated(std::shared_ptr<DatabaseQueue> queue)
{
    BrevaneDatabase::migrator().migrate(*queue);
    return queue;
}

QList<QUuid> segmentIdsOf(SqliteConnection &db, const QUuid &recordingId)
{
    CachedStatement select = db.cached(R"(SELECT "id" FROM "segment" WHERE "recordingId" = ?)");
    select->bind(1, ColumnText::uuid(recordingId));
    QList<QUuid> ids;
    while (select->step()) {
        RowReader row(*select, SegmentRecord::table);
        ids.append(row.uuid());
    }
    return ids;
}

void deleteRowsOfRecording(SqliteConnection &db, const char *table, const QUuid &recordingId)
{
    // SQL cannot bind a table name, so it is spliced into the text; callers pass the record types'
    // own table constants, never user text. The table must have a recordingId column.
    SqliteStatement statement = db.prepare(QByteArray("DELETE FROM \"") + table + "\" WHERE \"recordingId\" = ?");
    statement.bind(1, ColumnText::uuid(recordingId));
    statement.execute();
}

// Assignments are found through segment ids, so these are read and the assignments deleted while
// the segments still exist; with the segment rows gone first, nothing would lead to them any more.
void deleteSegmentsWithTheirCoding(SqliteConnection &db, const QUuid &recordingId)
{
    const QList<QUuid> segmentIds = segmentIdsOf(db, recordingId);
    if (segmentIds.isEmpty())
        return;
    CodeAssignmentRecord::deleteForSegments(db, segmentIds);
    deleteRowsOfRecording(db, SegmentRecord::table, recordingId);
}

// Removes segments with their coding, speakers and diarization turns but keeps the recording's own
// row, which the callers then reset or delete.
void deleteTranscriptionArtifacts(const QUuid &recordingId, SqliteConnection &db)
{
    deleteSegmentsWithTheirCoding(db, recordingId);
    deleteRowsOfRecording(db, SpeakerRecord::table, recordingId);
    deleteRowsOfRecording(db, DiarizationSegmentRecord::table, recordingId);
}

// Turns a missing row into an exception, which inside a write also undoes what the block has done
// so far.
Recording requireRecording(SqliteConnection &db, const QUuid &id)
{
    std::optional<Recording> recording = Recordings::fetchOne(db, id);
    if (!recording)
        throw BrevaneDatabaseError::recordingNotFound(id);
    return *recording;
}

// Reads the stored row in the same write and changes only status and time, so the other fields
// keep their stored values instead of those of an older copy. Throws when the recording does not
// exist.
void setStatus(SqliteConnection &db, const QUuid &id, RecordingStatus status)
{
    Recording recording = requireRecording(db, id);
    recording.status = status;
    recording.updatedAt = StoredForm::now();
    Recordings::update(db, recording);
}

void insertTranscript(SqliteConnection &db, const QList<Segment> &segments, const QList<Speaker> &speakers,
                      const QList<DiarizationSegment> &diarizationSegments)
{
    for (const Speaker &speaker : speakers)
        Speakers::insert(db, speaker);
    for (const Segment &segment : segments)
        Segments::insert(db, segment);
    for (const DiarizationSegment &turn : diarizationSegments)
        DiarizationSegments::insert(db, turn);
}

} // namespace

BrevaneDatabase::BrevaneDatabase(const QString &path)
    : m_dbQueue(migrated(std::make_shared<DatabaseQueue>(path)))
{ }

BrevaneDatabase::BrevaneDatabase(std::shared_ptr<DatabaseQueue> dbQueue)
    : m_dbQueue(migrated(std::move(dbQueue)))
{ }

// The tag argument only tells this constructor apart from the migrating one, which takes the same
// queue.
BrevaneDatabase::BrevaneDatabase(std::shared_ptr<DatabaseQueue> dbQueue, Unmigrated)
    : m_dbQueue(std::move(dbQueue))
{ }

// Takes the queue with whatever schema it has; the other methods work on it only if the tables
// they use are already there.
BrevaneDatabase BrevaneDatabase::asIs(std::shared_ptr<DatabaseQueue> dbQueue)
{
    return BrevaneDatabase(std::move(dbQueue), Unmigrated {});
}

DatabaseMigrator BrevaneDatabase::migrator()
{
    return BrevaneSchema::migrator();
}

std::optional<Project> BrevaneDatabase::fetchProject() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return ProjectRecord::fetch(db); });
}

void BrevaneDatabase::saveProject(const Project &project) const
{
    m_dbQueue->write([&](SqliteConnection &db) { ProjectRecord::save(db, project); });
}

// Fetch, change and save share one write, so `change` works on the project as stored and not on a
// caller's copy. With none stored it starts from a default Project, which is then saved. If
// `change` throws, the stored project stays as it was.
Project BrevaneDatabase::updateProject(const std::function<void(Project &project)> &change) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        Project project = ProjectRecord::fetch(db).value_or(Project {});
        change(project);
        ProjectRecord::save(db, project);
        return project;
    });
}

void BrevaneDatabase::insertRecording(const Recording &recording) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Recordings::insert(db, recording); });
}

QList<Recording> BrevaneDatabase::fetchAllRecordings() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Recordings::fetchAll(db); });
}

std::optional<Recording> BrevaneDatabase::fetchRecording(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Recordings::fetchOne(db, id); });
}

// Stores the updatedAt it is given, unlike updateRecordingStatus, which stamps the current time.
void BrevaneDatabase::updateRecording(const Recording &recording) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Recordings::update(db, recording); });
}

// Returns the recording as now stored, or nullopt when it no longer exists, which is no error
// here. Everything but name and time comes from the row read in the same write.
std::optional<Recording> BrevaneDatabase::renameRecording(const QUuid &id, const QString &displayName,
                                                          const QDateTime &updatedAt) const
{
    return m_dbQueue->write([&](SqliteConnection &db) -> std::optional<Recording> {
        std::optional<Recording> stored = Recordings::fetchOne(db, id);
        if (!stored)
            return std::nullopt;
        stored->displayName = displayName;
        stored->updatedAt = updatedAt;
        Recordings::update(db, *stored);
        return stored;
    });
}

// Issues a single delete on the recording's own row; deleteRecordingCascade is the one that also
// clears transcript, profile and memo references.
bool BrevaneDatabase::deleteRecording(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return Recordings::deleteOne(db, id); });
}

void BrevaneDatabase::insertDiarizationSegment(const DiarizationSegment &turn) const
{
    m_dbQueue->write([&](SqliteConnection &db) { DiarizationSegments::insert(db, turn); });
}

QList<DiarizationSegment> BrevaneDatabase::fetchAllDiarizationSegments() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return DiarizationSegments::fetchAll(db); });
}

std::optional<DiarizationSegment> BrevaneDatabase::fetchDiarizationSegment(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return DiarizationSegments::fetchOne(db, id); });
}

void BrevaneDatabase::updateDiarizationSegment(const DiarizationSegment &turn) const
{
    m_dbQueue->write([&](SqliteConnection &db) { DiarizationSegments::update(db, turn); });
}

bool BrevaneDatabase::deleteDiarizationSegment(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return DiarizationSegments::deleteOne(db, id); });
}

void BrevaneDatabase::updateRecordingStatus(const QUuid &id, RecordingStatus status) const
{
    m_dbQueue->write([&](SqliteConnection &db) { setStatus(db, id, status); });
}

// Only adds rows, so it suits a recording that has no transcript yet; for one that has,
// replaceTranscriptionResult deletes the old rows first. The rows are stored as passed, so the
// caller must have given them this recording's id.
void BrevaneDatabase::commitTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                                const QList<Speaker> &speakers,
                                                const QList<DiarizationSegment> &diarizationSegments) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        for (const Segment &segment : segments)
            Segments::insert(db, segment);
        for (const Speaker &speaker : speakers)
            Speakers::insert(db, speaker);
        for (const DiarizationSegment &turn : diarizationSegments)
            DiarizationSegments::insert(db, turn);
        // Checked last, inside the write: a missing recording rolls every inserted row back.
        setStatus(db, recordingId, RecordingStatus::transcribed);
    });
}

// Coding attached to the old segments is deleted with them and not carried over to the new ones.
void BrevaneDatabase::replaceTranscriptionResult(const QUuid &recordingId, const QList<Segment> &segments,
                                                 const QList<Speaker> &speakers,
                                                 const QList<DiarizationSegment> &diarizationSegments) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        // A transcript whose recording has gone would be rows no screen can reach: refuse before touching them.
        requireRecording(db, recordingId);
        // The old rows must go before the new ones are inserted: these deletes select by
        // recordingId alone and would take the new transcript as well.
        deleteRowsOfRecording(db, DiarizationSegmentRecord::table, recordingId);
        deleteRowsOfRecording(db, SpeakerRecord::table, recordingId);
        deleteSegmentsWithTheirCoding(db, recordingId);
        insertTranscript(db, segments, speakers, diarizationSegments);
        setStatus(db, recordingId, RecordingStatus::transcribed);
    });
}

// Puts the recording back to imported, also when it had no transcript rows to delete. The check
// comes first so that an unknown id throws before anything is deleted.
void BrevaneDatabase::clearTranscriptionResult(const QUuid &recordingId) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        requireRecording(db, recordingId);
        deleteTranscriptionArtifacts(recordingId, db);
        setStatus(db, recordingId, RecordingStatus::imported);
    });
}

// The recording's row goes last, after the rows and references that depend on it. Its interview
// profile is looked up by the recording's own id, and the result of that delete is ignored because
// a recording may have no profile.
void BrevaneDatabase::deleteRecordingCascade(const QUuid &recordingId) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        requireRecording(db, recordingId);
        deleteTranscriptionArtifacts(recordingId, db);
        RecordTable<InterviewProfileRecord>::deleteOne(db, recordingId);
        ResearchMemoRecord::removeCaseReference(recordingId, db);
        Recordings::deleteOne(db, recordingId);
    });
}
