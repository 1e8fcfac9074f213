/*
 * Moves a transcript line between its struct and its eleven-column row, in the header's column
 * order, with the words packed into one JSON column.
 */
#include "SegmentRecord.h"

#include "WordsColumn.h"

void SegmentRecord::write(RowWriter &row, const Segment &segment)
{
    row.uuid(segment.id)
        .uuid(segment.recordingId)
        .uuid(segment.speakerId)
        .real(segment.start)
        .real(segment.end)
        .text(segment.text)
        .integer(segment.orderIndex)
        .utf8(WordsColumn::encode(segment.words))
        .boolean(segment.edited)
        .date(segment.createdAt)
        .date(segment.updatedAt);
}

Segment SegmentRecord::read(RowReader &row)
{
    Segment segment;
    segment.id = row.uuid();
    segment.recordingId = row.uuid();
    // The speaker may be NULL; the other columns must hold a value.
    segment.speakerId = row.optionalUuid();
    segment.start = row.real();
    segment.end = row.real();
    segment.text = row.text();
    segment.orderIndex = row.integer();
    // A decoder's ModelDataError comes out naming this column.
    segment.words = row.json(&WordsColumn::decode);
    segment.edited = row.boolean();
    segment.createdAt = row.date();
    segment.updatedAt = row.date();
    return segment;
}
