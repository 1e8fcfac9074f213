#pragma once

#include <BrevaneTranscription/RecognizedSegment.h>
#include <BrevaneTranscription/RecognizedWord.h>

#include <QList>
#include <QString>

// Recognizer output written out by hand, for the tests of what the pipeline does with it.
namespace RecognitionBuilders {

inline RecognizedWord word(const QString &text, float start, float end)
{
    RecognizedWord result;
    result.text = text;
    result.start = start;
    result.end = end;
    return result;
}

// A segment spanning its words, its text their texts joined as they are (each word keeps its own spacing).
inline RecognizedSegment segment(const QList<RecognizedWord> &words)
{
    RecognizedSegment result;
    result.words = words;
    result.start = words.front().start;
    result.end = words.back().end;
    for (const RecognizedWord &each : words)
        result.text += each.text;
    return result;
}

} // namespace RecognitionBuilders
