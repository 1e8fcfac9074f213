#pragma once

#include <QList>
#include <QUuid>

#include <optional>

// Finds the runs of consecutive transcript lines spoken by one speaker, which "Combine into Speaker Turns"
// merges into one line each.
class SpeakerTurns
{
public:
    SpeakerTurns() = delete;

    struct Line
    {
        QUuid id;
        std::optional<QUuid> speakerId;
    };

    // Every maximal run of two or more neighbouring lines with the same speaker, in transcript order. A line
    // without a speaker belongs to no run and ends the run before it.
    static QList<QList<QUuid>> runs(const QList<Line> &lines);
};
