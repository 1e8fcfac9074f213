/*
 * Maps a recording to its table row and back for RecordTable. Both directions work by position, so
 * the order of calls here must match the column list in the header, and a new column has to be
 * added in all three places.
 */
#include "RecordingRecord.h"

void RecordingRecord::write(RowWriter &row, const Recording &recording)
{
    row.uuid(recording.id)
        .uuid(recording.projectId)
        .text(recording.displayName)
        .text(recording.originalRelpath)
        .real(recording.durationSeconds)
        .enumeration(recording.sourceKind)
        .enumeration(recording.status)
        .text(recording.language)
        .text(recording.model)
        .date(recording.createdAt)
        .date(recording.updatedAt);
}

Recording RecordingRecord::read(RowReader &row)
{
    Recording recording;
    recording.id = row.uuid();
    recording.projectId = row.uuid();
    recording.displayName = row.text();
    recording.originalRelpath = row.text();
    recording.durationSeconds = row.real();
    recording.sourceKind = row.enumeration<SourceKind>();
    recording.status = row.enumeration<RecordingStatus>();
    // Language and model may be unset, so they are read as optional values.
    recording.language = row.optionalText();
    recording.model = row.optionalText();
    recording.createdAt = row.date();
    recording.updatedAt = row.date();
    return recording;
}
