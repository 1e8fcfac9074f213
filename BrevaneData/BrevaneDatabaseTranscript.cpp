// BrevaneDatabase: transcript lines and speakers.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "SegmentRecord.h"
#include "SpeakerMergeError.h"
#include "SpeakerRecord.h"

namespace {

using Segments = RecordTable<SegmentRecord>;
using Speakers = RecordTable<SpeakerRecord>;
using CodeAssignments = RecordTable<CodeAssignmentRecord>;

} // namespace

void BrevaneDatabase::insertSegment(const Segment &segment) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Segments::insert(db, segment); });
}

QList<Segment> BrevaneDatabase::fetchAllSegments() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Segments::fetchAll(db); });
}

// Sorting by orderIndex gives the lines in reading order. A recording without lines yields an
// empty list, as does an unknown id.
QList<Segment> BrevaneDatabase::fetchRecordingSegments(const QUuid &recordingId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        return Segments::fetch(db, "WHERE \"recordingId\" = ? ORDER BY \"orderIndex\"", recordingId);
    });
}

// Runs the three queries inside one read call, so lines, speakers and assignments are gathered on
// the same connection in one go.
RecordingTranscript BrevaneDatabase::fetchTranscript(const QUuid &recordingId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        RecordingTranscript transcript;
        transcript.segments = Segments::fetch(db, "WHERE \"recordingId\" = ? ORDER BY \"orderIndex\"", recordingId);
        transcript.speakers = Speakers::fetch(db, "WHERE \"recordingId\" = ?", recordingId);
        // An assignment stores no recordingId, so its recording is reached through the segment it
        // names. An assignment whose segment is gone is therefore left out.
        transcript.assignments = CodeAssignments::fetch(
            db, "WHERE \"segmentId\" IN (SELECT \"id\" FROM \"segment\" WHERE \"recordingId\" = ?)", recordingId);
        return transcript;
    });
}

std::optional<Segment> BrevaneDatabase::fetchSegment(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Segments::fetchOne(db, id); });
}

void BrevaneDatabase::updateSegment(const Segment &segment) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Segments::update(db, segment); });
}

// The schema declares no foreign keys, so SQLite itself does not cascade from a deleted line to
// the assignments that name it.
bool BrevaneDatabase::deleteSegment(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return Segments::deleteOne(db, id); });
}

// With lines at orderIndex 1, 2, 5 and 9, the line at 5 gets 2 as previous and 9 as next. The
// first line has no previous, the last has no next, and an unknown id leaves both unset.
SegmentContext BrevaneDatabase::fetchContext(const QUuid &segmentId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        SegmentContext context;
        const std::optional<Segment> segment = Segments::fetchOne(db, segmentId);
        if (!segment)
            return context;
        // Numbers may skip after edits, so the neighbours are the nearest lines on either side, not index ± 1.
        const auto first = [](const QList<Segment> &found) {
            return found.isEmpty() ? std::nullopt : std::optional<Segment>(found.first());
        };
        // DESC makes LIMIT 1 pick the largest index below this one; ascending order would return
        // the recording's first line instead. The strict comparison keeps the line itself out.
        context.previous = first(
            Segments::fetch(db, "WHERE \"recordingId\" = ? AND \"orderIndex\" < ? ORDER BY \"orderIndex\" DESC LIMIT 1",
                            segment->recordingId, segment->orderIndex));
        context.next = first(
            Segments::fetch(db, "WHERE \"recordingId\" = ? AND \"orderIndex\" > ? ORDER BY \"orderIndex\" LIMIT 1",
                            segment->recordingId, segment->orderIndex));
        return context;
    });
}

void BrevaneDatabase::insertSpeaker(const Speaker &speaker) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Speakers::insert(db, speaker); });
}

QList<Speaker> BrevaneDatabase::fetchAllSpeakers() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Speakers::fetchAll(db); });
}

// The query has no ORDER BY, so SQLite promises no order among the speakers; a caller that needs
// one must sort.
QList<Speaker> BrevaneDatabase::fetchRecordingSpeakers(const QUuid &recordingId) const
{
    return m_dbQueue->read(
        [&](SqliteConnection &db) { return Speakers::fetch(db, "WHERE \"recordingId\" = ?", recordingId); });
}

std::optional<Speaker> BrevaneDatabase::fetchSpeaker(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Speakers::fetchOne(db, id); });
}

void BrevaneDatabase::updateSpeaker(const Speaker &speaker) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Speakers::update(db, speaker); });
}

bool BrevaneDatabase::deleteSpeaker(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return Speakers::deleteOne(db, id); });
}

// Hands the source's lines to the other speaker, then removes the source. The target's own row is
// left as it is.
void BrevaneDatabase::mergeSpeaker(const QUuid &sourceId, const QUuid &into) const
{
    // Merging a speaker into itself would leave its lines unchanged and then delete the speaker
    // they name.
    if (sourceId == into)
        throw SpeakerMergeError(SpeakerMergeError::Case::sameSpeaker);
    m_dbQueue->write([&](SqliteConnection &db) {
        // Both speakers are checked before anything is written, so a missing one ends the merge
        // with no line moved.
        if (!Speakers::exists(db, sourceId) || !Speakers::exists(db, into))
            throw SpeakerMergeError(SpeakerMergeError::Case::notFound);
        // The lines must move before the source row goes, or they would keep the id of a speaker
        // that no longer exists. Lines whose speakerId is NULL never match and stay without a
        // speaker.
        SqliteStatement move = db.prepare(R"(UPDATE "segment" SET "speakerId" = ? WHERE "speakerId" = ?)");
        // Parameter 1 is the new owner and parameter 2 the old one; swapped, the target's lines
        // would go to the speaker deleted below.
        move.bind(1, ColumnText::uuid(into)).bind(2, ColumnText::uuid(sourceId));
        move.execute();
        Speakers::deleteOne(db, sourceId);
    });
}
