/*
 * Ties a code to its table: the column names, the conversion both ways and the key.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/Code.h>

#include <array>

// A row of table `code`.
struct CodeRecord
{
    using Value = Code;
    static constexpr const char *table = "code";
    // write() and read() go through the columns in exactly this order, so the three change
    // together.
    static constexpr std::array<const char *, 8> columns { "id",         "projectId", "name",      "colorHex",
                                                           "definition", "parentId",  "createdAt", "updatedAt" };

    static void write(RowWriter &row, const Code &code);
    static Code read(RowReader &row);
    static QUuid key(const Code &code) { return code.id; }
};
