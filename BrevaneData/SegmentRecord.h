#pragma once

#include "RecordTable.h"

#include <BrevaneModel/Segment.h>

#include <array>

// A row of table `segment`; the words are kept in `wordsJSON` in the column JSON form.
struct SegmentRecord
{
    using Value = Segment;
    static constexpr const char *table = "segment";
    static constexpr std::array<const char *, 11> columns { "id",     "recordingId", "speakerId",  "start",
                                                            "end",    "text",        "orderIndex", "wordsJSON",
                                                            "edited", "createdAt",   "updatedAt" };

    static void write(RowWriter &row, const Segment &segment);
    static Segment read(RowReader &row);
    static QUuid key(const Segment &segment) { return segment.id; }
};
