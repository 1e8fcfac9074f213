#pragma once

#include <BrevaneModel/DiarizationSegment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QList>

// A two-hour interview as transcription delivers it: 2,400 lines of about twelve timed words, two speakers
// taking turns, 1,000 diarization turns.
struct TranscriptFixture
{
    Recording recording;
    QList<Segment> segments;
    QList<Speaker> speakers;
    QList<DiarizationSegment> diarizationSegments;

    static TranscriptFixture twoHourInterview(int lineCount = 2400);
};
