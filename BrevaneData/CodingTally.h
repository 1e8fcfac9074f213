#pragma once

#include <BrevaneModel/CodeAssignment.h>

#include <QUuid>

#include <optional>

// How many assignments of one code, with one status, lie on lines of one recording and one speaker: coding
// counted where it lies, without reading a line. Trivially destructible, so a project's tallies go in one free.
struct CodingTally
{
    QUuid codeId;
    CodeAssignmentStatus status = CodeAssignmentStatus::accepted;
    // None when the assignment's line is gone (then there is no speaker either).
    std::optional<QUuid> recordingId;
    // None when the line has no speaker.
    std::optional<QUuid> speakerId;
    qint64 count = 0;

    bool operator==(const CodingTally &) const = default;
};
