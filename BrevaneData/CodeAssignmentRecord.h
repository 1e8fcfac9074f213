#pragma once

#include "RecordTable.h"

#include <BrevaneModel/CodeAssignment.h>

#include <array>

// A row of table `code_assignment`.
struct CodeAssignmentRecord
{
    using Value = CodeAssignment;
    static constexpr const char *table = "code_assignment";
    static constexpr std::array<const char *, 10> columns { "id",        "segmentId",   "codeId",     "source",
                                                            "status",    "aiRationale", "rangeStart", "rangeEnd",
                                                            "createdAt", "updatedAt" };

    static void write(RowWriter &row, const CodeAssignment &assignment);
    static CodeAssignment read(RowReader &row);
    static QUuid key(const CodeAssignment &assignment) { return assignment.id; }

    // Deletes every assignment on the given segments in one statement (the trigger takes their evidence links).
    static void deleteForSegments(SqliteConnection &db, const QList<QUuid> &segmentIds);
};
