// Light reads for overviews of the whole project: counts and placements without decoding transcript lines.
#include "BrevaneDatabase.h"

#include "RowReader.h"

// Lists every code assignment with its status and the recording it lies in, without reading any
// transcript text.
QList<CodeAssignmentPlacement> BrevaneDatabase::fetchCodeAssignmentPlacements() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        // The left join keeps an assignment whose line is no longer stored. Its recording id is
        // then null, which is why that column is read as optional.
        SqliteStatement statement = db.prepare(R"(SELECT "code_assignment"."id", "code_assignment"."status",
            "segment"."recordingId" FROM "code_assignment"
            LEFT JOIN "segment" ON "segment"."id" = "code_assignment"."segmentId")");
        QList<CodeAssignmentPlacement> placements;
        while (statement.step()) {
            RowReader row(statement, "code_assignment");
            // The row reader moves on one column per call, so these reads must follow the order of
            // the SELECT list.
            CodeAssignmentPlacement placement;
            placement.assignmentId = row.uuid();
            placement.status = row.enumeration<CodeAssignmentStatus>();
            placement.recordingId = row.optionalUuid();
            placements.append(placement);
        }
        return placements;
    });
}

qint64 BrevaneDatabase::countSegments() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        SqliteStatement statement = db.prepare(R"(SELECT count(*) FROM "segment")");
        statement.step();
        return statement.integer(0);
    });
}
