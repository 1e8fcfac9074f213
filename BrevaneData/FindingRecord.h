/*
 * Ties a finding to its table: name, columns, row mapping and key. The columns stand in the order
 * in which the mapping writes and reads the fields, so reordering them alone would mix up values.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/Finding.h>

#include <array>

// A row of table `finding`.
struct FindingRecord
{
    using Value = Finding;
    static constexpr const char *table = "finding";
    static constexpr std::array<const char *, 7> columns { "id",     "title",     "claim",    "researchQuestionId",
                                                           "status", "createdAt", "updatedAt" };

    static void write(RowWriter &row, const Finding &finding);
    static Finding read(RowReader &row);
    static QUuid key(const Finding &finding) { return finding.id; }
};
