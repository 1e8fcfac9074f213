/*
 * Converts a coding assignment to and from its database row, value by value in the order of the
 * header's column list. The calls here carry no column names, so a column added or moved must
 * change in the list, write() and read() together. It also deletes the assignments that lie on a
 * given set of segments.
 */
#include "CodeAssignmentRecord.h"

#include "SqlList.h"

void CodeAssignmentRecord::write(RowWriter &row, const CodeAssignment &assignment)
{
    row.uuid(assignment.id)
        .uuid(assignment.segmentId)
        .uuid(assignment.codeId)
        .enumeration(assignment.source)
        .enumeration(assignment.status)
        .text(assignment.aiRationale)
        .integer(assignment.rangeStart)
        .integer(assignment.rangeEnd)
        .date(assignment.createdAt)
        .date(assignment.updatedAt);
}

CodeAssignment CodeAssignmentRecord::read(RowReader &row)
{
    CodeAssignment assignment;
    assignment.id = row.uuid();
    assignment.segmentId = row.uuid();
    assignment.codeId = row.uuid();
    assignment.source = row.enumeration<CodeAssignmentSource>();
    assignment.status = row.enumeration<CodeAssignmentStatus>();
    assignment.aiRationale = row.optionalText();
    assignment.rangeStart = row.integer();
    assignment.rangeEnd = row.integer();
    assignment.createdAt = row.date();
    assignment.updatedAt = row.date();
    return assignment;
}

void CodeAssignmentRecord::deleteForSegments(SqliteConnection &db, const QList<QUuid> &segmentIds)
{
    SqlList::forEachChunk(segmentIds, [&](const QList<QUuid> &chunk) {
        SqliteStatement statement = db.prepare("DELETE FROM \"code_assignment\" WHERE \"segmentId\" IN ("
                                               + SqlList::placeholders(chunk.size()) + ")");
        // Numbering starts at 1 for each chunk, since each prepares a statement of its own with as
        // many placeholders as it has identifiers.
        SqlList::bindIdentifiers(statement, 1, chunk);
        statement.execute();
    });
}
