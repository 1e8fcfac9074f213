/*
 * Ties a diarization segment to its table: name, columns, row mapping and key. The column order is
 * the order in which the mapping writes and reads the fields.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/DiarizationSegment.h>

#include <array>

// A row of table `diarization_segment`.
struct DiarizationSegmentRecord
{
    using Value = DiarizationSegment;
    static constexpr const char *table = "diarization_segment";
    static constexpr std::array<const char *, 5> columns { "id", "recordingId", "clusterLabel", "start", "end" };

    static void write(RowWriter &row, const DiarizationSegment &turn);
    static DiarizationSegment read(RowReader &row);
    static QUuid key(const DiarizationSegment &turn) { return turn.id; }
};
