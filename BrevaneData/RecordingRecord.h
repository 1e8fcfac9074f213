/*
 * Describes the recording table to RecordTable, which builds its SQL from these names and calls
 * the three functions to convert and identify rows.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/Recording.h>

#include <array>

// A row of table `recording`.
struct RecordingRecord
{
    using Value = Recording;
    static constexpr const char *table = "recording";
    // The id must stay first, because RecordTable uses columns[0] as the key.
    static constexpr std::array<const char *, 11> columns {
        "id",     "projectId", "displayName", "originalRelpath", "durationSeconds", "sourceKind",
        "status", "language",  "model",       "createdAt",       "updatedAt"
    };

    static void write(RowWriter &row, const Recording &recording);
    static Recording read(RowReader &row);
    static QUuid key(const Recording &recording) { return recording.id; }
};
