#pragma once

#include <QList>
#include <QString>

// One word as the recognizer heard it. Times are seconds from the start of the samples the recognizer was given.
struct RecognizedWord
{
    // Exactly as recognised, leading space included: joining word texts with no separator gives the line.
    QString text;
    float start = 0.0f;
    float end = 0.0f;
    // Carried along for the recognizer's own use; the pipeline never reads them.
    QList<int> tokens;
    float probability = 0.0f;

    bool operator==(const RecognizedWord &) const = default;
};
