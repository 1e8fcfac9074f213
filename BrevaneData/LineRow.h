#pragma once

#include "CodeAssignmentRecord.h"
#include "Excerpt.h"
#include "RowReader.h"

#include <BrevaneModel/Segment.h>

// A transcript line read without its word timings, for reads that join lines to what they show: every column of
// `segment` but "wordsJSON", with the table aliased as "line". The line comes with empty `words`.
namespace LineRow {

inline constexpr const char *columns = R"("line"."id", "line"."recordingId", "line"."speakerId", "line"."start",
    "line"."end", "line"."text", "line"."orderIndex", "line"."edited", "line"."createdAt", "line"."updatedAt")";

// Reads the columns above, in their order, from where `row` stands.
inline Segment read(RowReader &row)
{
    Segment line;
    line.id = row.uuid();
    line.recordingId = row.uuid();
    line.speakerId = row.optionalUuid();
    line.start = row.real();
    line.end = row.real();
    line.text = row.text();
    line.orderIndex = row.integer();
    line.edited = row.boolean();
    line.createdAt = row.date();
    line.updatedAt = row.date();
    return line;
}

// Reads an excerpt from where `row` stands: the coding's columns, then the line's columns above.
inline Excerpt readExcerpt(RowReader &row)
{
    Excerpt excerpt;
    excerpt.assignment = CodeAssignmentRecord::read(row);
    excerpt.line = read(row);
    return excerpt;
}

} // namespace LineRow
