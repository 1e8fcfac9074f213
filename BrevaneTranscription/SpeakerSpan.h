#pragma once

#include <QList>
#include <QString>

// One turn of one speaker as the diarizer found it; times are seconds in recording time.
struct SpeakerSpan
{
    // Identifies a speaker consistently within one diarization run, and only within it.
    QString speakerLabel;
    float start = 0.0f;
    float end = 0.0f;
    // The diarizer's own values; the pipeline does not read them.
    QList<float> embedding;
    float qualityScore = 0.0f;

    bool operator==(const SpeakerSpan &) const = default;
};
