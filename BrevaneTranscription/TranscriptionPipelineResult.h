#pragma once

#include <BrevaneModel/DiarizationSegment.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QList>

// What one transcription run hands to the store.
struct TranscriptionPipelineResult
{
    QList<Segment> segments; // in orderIndex order 0, 1, 2 …
    QList<Speaker> speakers; // one per diarized label, by first appearance in time
    QList<DiarizationSegment> diarizationSegments; // one per speaker span, in the diarizer's order

    bool operator==(const TranscriptionPipelineResult &) const = default;
};
