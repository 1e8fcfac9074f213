/*
 * Static description of the speaker table, passed as a type to RecordTable: the column list fixes
 * the order in which write binds and read consumes, and key gives the id.
 */
#pragma once

#include "RecordTable.h"

#include <BrevaneModel/Speaker.h>

#include <array>

// A row of table `speaker`.
struct SpeakerRecord
{
    using Value = Speaker;
    static constexpr const char *table = "speaker";
    static constexpr std::array<const char *, 5> columns { "id", "recordingId", "clusterLabel", "displayName",
                                                           "colorHex" };

    static void write(RowWriter &row, const Speaker &speaker);
    static Speaker read(RowReader &row);
    static QUuid key(const Speaker &speaker) { return speaker.id; }
};
