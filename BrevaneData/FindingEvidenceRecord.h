#pragma once

#include "RecordTable.h"

#include <BrevaneModel/FindingEvidence.h>

#include <array>

// A row of table `finding_evidence`. Besides the row mapping it offers two operations that other store
// operations run inside their own transaction, on the connection they pass in.
struct FindingEvidenceRecord
{
    using Value = FindingEvidence;
    static constexpr const char *table = "finding_evidence";
    static constexpr std::array<const char *, 6> columns { "id",   "findingId", "assignmentId",
                                                           "role", "note",      "createdAt" };

    static void write(RowWriter &row, const FindingEvidence &link);
    static FindingEvidence read(RowReader &row);
    static QUuid key(const FindingEvidence &link) { return link.id; }

    // Points every link of assignment `from` at assignment `to`. A finding that already links `to` keeps that
    // link, whose note takes in the moved link's stance and note, and the moved link goes.
    static void repointLinks(const QUuid &from, const QUuid &to, SqliteConnection &db);
    // Every link whose assignment is one of the given ones, in no particular order.
    static QList<FindingEvidence> links(const QList<QUuid> &assignmentIds, SqliteConnection &db);
};
