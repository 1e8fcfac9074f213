#pragma once

#include "RecognizedWord.h"

#include <QList>
#include <QString>

#include <optional>

// One line of recognised speech with its words in time order. Times are seconds from the start of the samples
// the recognizer was given (the chunk merge moves them into recording time).
struct RecognizedSegment
{
    float start = 0.0f;
    float end = 0.0f;
    QString text;
    // Absent when the recognizer produced no word timings; may also be present and empty.
    std::optional<QList<RecognizedWord>> words;

    // The recognizer's own per-segment values; carried through cutting and merging untouched, never read.
    int id = 0;
    int seek = 0;
    QList<int> tokens;
    float temperature = 0.0f;
    float averageLogProbability = 0.0f;
    float compressionRatio = 0.0f;
    float noSpeechProbability = 0.0f;

    bool operator==(const RecognizedSegment &) const = default;
};
