#pragma once

#include "RecognizedSegment.h"

#include <QList>
#include <QString>

// What one recognizer call returns per stretch of audio it decoded; a call may return several.
struct RecognitionResult
{
    QList<RecognizedSegment> segments; // in time order
    QString text;
    QString language;

    bool operator==(const RecognitionResult &) const = default;
};
