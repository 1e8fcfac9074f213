/*
 * Checks how the results of two overlapping chunks of one recording become a single list of
 * segments. The merge moves chunk 1 onto the recording's timeline, picks a cut inside the overlap,
 * keeps chunk 0 before it and chunk 1 from it on, and sorts by start. The tests take the helpers
 * first, the rebuilding of a segment from some of its words and the choice of the cut, and then
 * the whole merge.
 */
#include "RecognitionBuilders.h"

#include <BrevaneTranscription/TranscriptionEngine.h>

#include <gtest/gtest.h>

namespace {

using RecognitionBuilders::segment;
using RecognitionBuilders::word;

// Leaves the word list at its default, for the segments that the merge can place only by their
// start.
RecognizedSegment segmentWithoutWords(const QString &text, float start, float end)
{
    RecognizedSegment result;
    result.text = text;
    result.start = start;
    result.end = end;
    return result;
}

// Reduces a result to its texts, so one comparison covers which segments survived and in what
// order.
QStringList texts(const QList<RecognizedSegment> &segments)
{
    QStringList result;
    for (const RecognizedSegment &s : segments)
        result.append(s.text);
    return result;
}

TEST(RebuiltTest, JoinsWordsWithoutAddingOrTrimmingAndKeepsOtherValues)
{
    RecognizedSegment original = segmentWithoutWords(QStringLiteral(" a b c"), 1.0f, 4.0f);
    original.id = 7;
    original.tokens = { 1, 2, 3 };
    original.noSpeechProbability = 0.25f;

    // Dropping " a" moves the start from 1.0 to the first kept word's 2.0 and the end from 4.0 to
    // the last one's 3.5. The words carry their own leading spaces, so plain joining gives " b c".
    const RecognizedSegment two
        = TranscriptionEngine::rebuilt(original, { word(" b", 2.0f, 2.5f), word(" c", 3.0f, 3.5f) });
    EXPECT_EQ(two.text, QStringLiteral(" b c"));
    EXPECT_EQ(two.start, 2.0f);
    EXPECT_EQ(two.end, 3.5f);
    EXPECT_EQ(two.id, 7);
    // Tokens are not cut down with the words; they stay those of the original segment.
    EXPECT_EQ(two.tokens, QList<int>({ 1, 2, 3 }));
    EXPECT_EQ(two.noSpeechProbability, 0.25f);
    ASSERT_TRUE(two.words);
    EXPECT_EQ(two.words->size(), 2);

    // With no words there is no first or last time to take, so the original start and end stay.
    const RecognizedSegment none = TranscriptionEngine::rebuilt(original, {});
    EXPECT_EQ(none.text, QString());
    EXPECT_EQ(none.start, 1.0f);
    EXPECT_EQ(none.end, 4.0f);
}

// Both word lists are in recording time here, whereas the merge tests below give chunk 1 times
// relative to its own start.
struct SeamCase
{
    const char *name;
    QList<RecognizedWord> chunk0;
    QList<RecognizedWord> chunk1;
    float expectedCut;
};

// Target 100 s with a window of ±5 s, as for a 180 s recording.
TEST(SeamCutTest, PrefersTheWidestCommonPauseNearTheTarget)
{
    // In the first case the pause around 100 s lasts 0.5 s and the one from 103.6 to 104.4 lasts
    // 0.8 s, so length beats nearness. In the second, both last 0.5 s and the middles 97.25 and
    // 101.25 lie 2.75 and 1.25 s away. In the third, the middles 98 and 102 are both 2 s away;
    // quarter seconds are exact in float, so the tie is real. The sixth has a pause, but its
    // middle, 94.25, is below 95.
    const std::vector<SeamCase> cases {
        { "a longer common pause beats one right at the target",
          { word(" a", 90.0f, 99.75f), word(" b", 100.25f, 103.6f), word(" c", 104.4f, 106.0f) },
          { word(" a", 90.0f, 99.75f), word(" b", 100.25f, 103.6f), word(" c", 104.4f, 106.0f) },
          104.0f },
        { "equal lengths: the nearer middle wins",
          { word(" a", 90.0f, 97.0f), word(" b", 97.5f, 101.0f), word(" c", 101.5f, 106.0f) },
          { word(" a", 90.0f, 97.0f), word(" b", 97.5f, 101.0f), word(" c", 101.5f, 106.0f) },
          101.25f },
        { "equal lengths and distances: the first found wins",
          { word(" a", 90.0f, 97.75f), word(" b", 98.25f, 101.75f), word(" c", 102.25f, 106.0f) },
          { word(" a", 90.0f, 97.75f), word(" b", 98.25f, 101.75f), word(" c", 102.25f, 106.0f) },
          98.0f },
        { "a middle exactly 5 s away still qualifies",
          { word(" a", 90.0f, 104.5f), word(" b", 105.5f, 110.0f) },
          { word(" a", 90.0f, 104.5f), word(" b", 105.5f, 110.0f) },
          105.0f },
        { "no common pause: a chunk-1 pause in the window",
          { word(" a", 90.0f, 110.0f) },
          { word(" a", 90.0f, 101.0f), word(" b", 102.0f, 110.0f) },
          101.5f },
        { "no pause in the window at all: the target",
          { word(" a", 90.0f, 94.0f), word(" b", 94.5f, 110.0f) },
          { word(" a", 90.0f, 110.0f) },
          100.0f },
        { "no words", {}, {}, 100.0f },
    };
    for (const SeamCase &row : cases)
        EXPECT_FLOAT_EQ(TranscriptionEngine::seamCut(100.0f, 5.0f, row.chunk0, row.chunk1), row.expectedCut)
            << row.name;
}

TEST(MergeChunkSegmentsTest, EachChunkKeepsItsSideOfTheCut)
{
    // Chunk 1 starts at 90 s; its times are relative to that. No pause anywhere: the cut is the target, 100 s.
    const QList<TranscriptionEngine::ChunkResult> chunks {
        { 0,
          { segment({ word(" early", 50.0f, 51.0f) }),
            segment({ word(" one", 98.0f, 99.0f), word(" two", 99.0f, 100.0f), word(" three", 100.0f, 101.0f) }),
            segmentWithoutWords(QStringLiteral(" late"), 102.0f, 103.0f) } },
        { 1,
          { segment({ word(" uno", 8.0f, 9.0f), word(" dos", 9.0f, 10.0f), word(" tres", 10.0f, 11.0f) }),
            segmentWithoutWords(QStringLiteral(" before"), 9.5f, 9.9f),
            segmentWithoutWords(QStringLiteral(" after"), 10.5f, 10.9f), segment({ word(" end", 30.0f, 31.0f) }) } },
    };

    // Chunk 1 starts at 90 s and the overlap lasts 20 s, so its middle, 90 + 20 / 2, is the target
    // of 100 s. The words " uno" and " dos" land at 98 and 99 s and go; " tres" lands on 100 s and
    // stays.
    const QList<RecognizedSegment> merged = TranscriptionEngine::mergeChunkSegments(chunks, 90.0f, 20.0f);

    // A chunk-0 word starting exactly at the cut is dropped, a chunk-1 word starting there is kept; straddling
    // segments are rebuilt from their kept words; segments without words go by their start.
    EXPECT_EQ(texts(merged),
              QStringList({ QStringLiteral(" early"), QStringLiteral(" one two"), QStringLiteral(" tres"),
                            QStringLiteral(" after"), QStringLiteral(" end") }));
    EXPECT_FLOAT_EQ(merged[1].start, 98.0f);
    // The end comes from " two", the last kept word, not from the dropped " three".
    EXPECT_FLOAT_EQ(merged[1].end, 100.0f);
    EXPECT_FLOAT_EQ(merged[2].start, 100.0f);
    EXPECT_FLOAT_EQ(merged[2].end, 101.0f);
    EXPECT_FLOAT_EQ(merged[3].start, 100.5f);
    EXPECT_FLOAT_EQ(merged[4].start, 120.0f);
    // The shift must reach the words as well as their segment: 31 + 90 = 121.
    EXPECT_FLOAT_EQ(merged[4].words->front().end, 121.0f);
}

TEST(MergeChunkSegmentsTest, CutsInACommonPauseAndSortsStablyByStart)
{
    // Both chunks heard the silence from 99 s to 100 s; chunk 1 also has a segment starting where chunk 0's does.
    const QList<TranscriptionEngine::ChunkResult> chunks {
        { 0,
          { segment({ word(" a", 97.0f, 99.0f), word(" b", 100.0f, 101.0f) }),
            segmentWithoutWords(QStringLiteral(" zero"), 95.0f, 96.0f) } },
        { 1,
          { segment({ word(" a", 7.0f, 9.0f), word(" b", 10.0f, 11.0f) }),
            segmentWithoutWords(QStringLiteral(" one"), 5.0f, 6.0f) } },
    };

    // The cut is the middle of the shared silence, 99.5 s. Chunk 0 gives up " b" at 100 s and
    // chunk 1 its " a" at 97 s, so neither word is doubled. The segment " one" moves to 95 s,
    // before the cut, and is dropped; " zero" sorts ahead of " a" although it was listed after it.
    const QList<RecognizedSegment> merged = TranscriptionEngine::mergeChunkSegments(chunks, 90.0f, 20.0f);

    EXPECT_EQ(texts(merged), QStringList({ QStringLiteral(" zero"), QStringLiteral(" a"), QStringLiteral(" b") }));
    EXPECT_FLOAT_EQ(merged[2].start, 100.0f);

    // A chunk-0 segment keeps its own start when all its words are kept, so it can tie with a chunk-1 segment.
    RecognizedSegment ownStart = segment({ word(" zero", 96.0f, 97.0f) });
    // The word at 96 s is before the cut, so the segment is kept whole; rebuilding it would have
    // reset the start to 96. Now it ties with " one" at 10.5 + 90 = 100.5, and the stable sort has
    // to leave chunk 0 first.
    ownStart.start = 100.5f;
    const QList<TranscriptionEngine::ChunkResult> sameStart {
        { 0, { ownStart } },
        { 1, { segmentWithoutWords(QStringLiteral(" one"), 10.5f, 11.0f) } },
    };
    EXPECT_EQ(texts(TranscriptionEngine::mergeChunkSegments(sameStart, 90.0f, 20.0f)),
              QStringList({ QStringLiteral(" zero"), QStringLiteral(" one") }));
}

} // namespace
