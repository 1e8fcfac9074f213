/*
 * Tests how TranscriptionEngine turns recognized words and speaker spans into segments that each
 * carry one speaker label. The first tests take the building blocks alone: choosing a label for a
 * time range, ordering labels, smoothing word labels and spotting closing punctuation. The
 * ResegmentTest cases then run them together: words get labels through a lookup, segments are cut
 * where the label changes, and unfinished sentences move on to the same speaker's next segment.
 * Inputs are written by hand with times in seconds, and most results are compared as short "label:
 * text" strings.
 */
#include "RecognitionBuilders.h"

#include <BrevaneTranscription/TranscriptionEngine.h>

#include <gtest/gtest.h>

namespace {

using RecognitionBuilders::segment;
using RecognitionBuilders::word;

// The label spanLabel gives when no span shares any time with the range.
const QString unknown = QStringLiteral("unknown");

SpeakerSpan span(const QString &label, float start, float end)
{
    SpeakerSpan result;
    result.speakerLabel = label;
    result.start = start;
    result.end = end;
    return result;
}

// The spans are captured by value because the returned function can outlive the argument: one test
// keeps it in a variable after the temporary list is gone.
TranscriptionEngine::SpeakerLabelLookup lookup(const QList<SpeakerSpan> &spans)
{
    return [spans](float start, float end) { return TranscriptionEngine::spanLabel(spans, start, end); };
}

// Puts only a colon between label and text. The space seen in expected strings such as "A: x y z"
// is the first word's own leading space.
QStringList describe(const QList<TranscriptionEngine::LabelledSegment> &pairs)
{
    QStringList result;
    for (const auto &pair : pairs)
        result.append(pair.clusterLabel + QLatin1Char(':') + pair.segment.text);
    return result;
}

TEST(SpanLabelTest, TheLargestPositiveOverlapWinsAndTheFirstListedBreaksTies)
{
    const QList<SpeakerSpan> spans { span("B", 1.0f, 2.0f), span("A", 0.0f, 1.0f), span("C", 1.5f, 3.0f) };
    EXPECT_EQ(TranscriptionEngine::spanLabel(spans, 0.5f, 1.5f), QStringLiteral("B")); // B and A tie at 0.5
    // C overlaps the range by 1.1 s and B by only 0.2 s, so C wins although B is listed first.
    EXPECT_EQ(TranscriptionEngine::spanLabel(spans, 1.8f, 2.9f), QStringLiteral("C"));
    EXPECT_EQ(TranscriptionEngine::spanLabel(spans, 3.0f, 4.0f), unknown); // only touches C
    EXPECT_EQ(TranscriptionEngine::spanLabel(spans, 1.2f, 1.2f), unknown); // no length
    EXPECT_EQ(TranscriptionEngine::spanLabel({}, 0.0f, 1.0f), unknown);
}

TEST(OrderedUniqueClusterLabelsTest, LabelsComeInOrderOfFirstSpeech)
{
    // S1 is listed first with a start of 5.0 but earns first place through its later entry at 0.5,
    // and it appears once. S0 and S2 both start at 2.0; S0 is listed earlier and also ends
    // earlier.
    const QList<SpeakerSpan> spans { span("S1", 5.0f, 6.0f), span("S0", 2.0f, 3.0f), span("S2", 2.0f, 4.0f),
                                     span("S1", 0.5f, 1.0f) };
    EXPECT_EQ(TranscriptionEngine::orderedUniqueClusterLabels(spans), QStringList({ "S1", "S0", "S2" }));
    EXPECT_TRUE(TranscriptionEngine::orderedUniqueClusterLabels({}).isEmpty());
}

TEST(SmoothedWordLabelsTest, FillsUnknownsAndRemovesOneWordFlips)
{
    struct Row
    {
        QStringList labels;
        // Used only when no word has a known label. It may itself be the unknown label, in which
        // case the words stay unknown.
        QString fallback;
        QStringList expected;
    };
    // A leading unknown takes the next known label, and a later one takes the label before it. A
    // single word between two equal labels then takes theirs, while the first and last words keep
    // their own, lacking a neighbour on one side. A B A B A becomes all A because each change is
    // seen by the next step; changing the words all at once from the original labels would give A
    // A B A A.
    const std::vector<Row> rows {
        { {}, "F", {} },
        { { unknown, "A", unknown, "B" }, "F", { "A", "A", "A", "B" } },
        { { unknown, unknown }, "F", { "F", "F" } },
        { { unknown, unknown }, unknown, { unknown, unknown } },
        { { "A", "B", "A" }, "F", { "A", "A", "A" } },
        { { "A", "B", "A", "B", "A" }, "F", { "A", "A", "A", "A", "A" } },
        { { "A", "B", "B", "A" }, "F", { "A", "B", "B", "A" } },
        { { "B", "A", "A" }, "F", { "B", "A", "A" } },
        { { "A", "A", "B" }, "F", { "A", "A", "B" } },
    };
    for (const Row &row : rows)
        EXPECT_EQ(TranscriptionEngine::smoothedWordLabels(row.labels, row.fallback), row.expected)
            << row.labels.join(',').toStdString();
}

TEST(EndsWithTest, LooksPastClosingCharactersAndWhitespace)
{
    const auto &sentences = TranscriptionEngine::sentenceTerminators();
    const auto &clauses = TranscriptionEngine::clauseTerminators();
    // The set sizes are pinned, so adding or removing a terminator means updating these numbers
    // too.
    EXPECT_EQ(sentences.size(), 7);
    EXPECT_EQ(clauses.size(), 14);
    EXPECT_TRUE(TranscriptionEngine::endsWith(QStringLiteral(" done."), sentences));
    EXPECT_TRUE(TranscriptionEngine::endsWith(QStringLiteral(" done.\u201D "), sentences));
    EXPECT_TRUE(TranscriptionEngine::endsWith(QStringLiteral(" (really?)\n"), sentences));
    EXPECT_TRUE(TranscriptionEngine::endsWith(QStringLiteral("\u3002"), sentences));
    EXPECT_FALSE(TranscriptionEngine::endsWith(QStringLiteral(" well,"), sentences));
    EXPECT_TRUE(TranscriptionEngine::endsWith(QStringLiteral(" well,"), clauses));
    // Only closing characters and whitespace: once they are passed over, no character is left that
    // could be a terminator.
    EXPECT_FALSE(TranscriptionEngine::endsWith(QStringLiteral(" \"\u2019) "), clauses));
    EXPECT_FALSE(TranscriptionEngine::endsWith(QString(), clauses));
    // A full stop carrying a combining mark is another character.
    EXPECT_FALSE(TranscriptionEngine::endsWith(QStringLiteral("a.\u0301"), sentences));
}

TEST(ResegmentTest, CutsSegmentsWhereTheSpeakerChanges)
{
    // Speaker A talks twice, so a segment can go from A to B and back to A.
    const QList<SpeakerSpan> spans { span("A", 0.0f, 2.0f), span("B", 2.0f, 4.0f), span("A", 4.0f, 6.0f) };
    struct Row
    {
        const char *name;
        RecognizedSegment input;
        QStringList expected;
    };
    // In the first row the words get A, B, A, and smoothing turns the middle one into A, so
    // nothing is cut. Two B words in a row survive smoothing and give three pieces. In the last
    // row the word at 7.0 to 8.0 lies past the final span, which ends at 6.0, so it starts as
    // unknown and takes the A before it.
    const std::vector<Row> rows {
        { "A B A: one flip is smoothed away",
          segment({ word(" x", 0.0f, 1.5f), word(" y", 2.0f, 3.0f), word(" z", 4.5f, 5.0f) }),
          { "A: x y z" } },
        { "A B B A: three pieces",
          segment({ word(" w", 0.0f, 1.5f), word(" x", 2.0f, 2.5f), word(" y", 2.5f, 3.5f), word(" z", 4.5f, 5.0f) }),
          { "A: w", "B: x y", "A: z" } },
        { "B A A: two pieces",
          segment({ word(" x", 2.0f, 3.0f), word(" y", 4.0f, 4.5f), word(" z", 4.5f, 5.0f) }),
          { "B: x", "A: y z" } },
        { "a word outside every span takes its neighbour's label",
          segment({ word(" x", 4.5f, 5.0f), word(" y", 7.0f, 8.0f) }),
          { "A: x y" } },
    };
    // Each input is a single segment without punctuation, so these rows test the cutting and not
    // the moving of unfinished sentences.
    for (const Row &row : rows)
        EXPECT_EQ(describe(TranscriptionEngine::resegment({ row.input }, lookup(spans))), row.expected) << row.name;
}

TEST(ResegmentTest, AnUncutSegmentKeepsItsOwnTextAndTimes)
{
    // The segment's text and times are made to differ from its word's, so rebuilding it from the
    // word would change " Only!" to " only" and 0.5 to 1.9 into 1.0 to 1.5.
    RecognizedSegment recognised = segment({ word(" only", 1.0f, 1.5f) });
    recognised.text = QStringLiteral(" Only!");
    recognised.start = 0.5f;
    recognised.end = 1.9f;
    // With no words to label, the segment's own times have to pick the speaker: 2.5 to 3.0 lies
    // within B.
    RecognizedSegment withoutWords;
    withoutWords.text = QStringLiteral(" no words");
    withoutWords.start = 2.5f;
    withoutWords.end = 3.0f;

    const auto pairs = TranscriptionEngine::resegment({ recognised, withoutWords },
                                                      lookup({ span("A", 0.0f, 2.0f), span("B", 2.0f, 4.0f) }));

    ASSERT_EQ(pairs.size(), 2);
    // Whole segments are compared here, because describe would not show a change in the times.
    EXPECT_EQ(pairs[0].segment, recognised);
    EXPECT_EQ(pairs[0].clusterLabel, QStringLiteral("A"));
    EXPECT_EQ(pairs[1].segment, withoutWords);
    EXPECT_EQ(pairs[1].clusterLabel, QStringLiteral("B"));
}

TEST(ResegmentTest, WithoutDiarizationNothingIsCutAndEverythingIsUnknown)
{
    // Both segments get the same unknown label, but they have no punctuation and lie 3 s apart, so
    // their words stay where they are.
    const QList<RecognizedSegment> input { segment({ word(" one", 0.0f, 1.0f), word(" two", 1.0f, 2.0f) }),
                                           segment({ word(" three", 5.0f, 6.0f) }) };
    const auto pairs = TranscriptionEngine::resegment(input, lookup({}));
    EXPECT_EQ(describe(pairs), QStringList({ unknown + ": one two", unknown + ": three" }));
}

TEST(ResegmentTest, MovesAnUnfinishedSentenceIntoTheSameSpeakersNextSegment)
{
    // One speaker throughout, so that only punctuation, gaps and length decide whether words move.
    const auto all = lookup({ span("A", 0.0f, 100.0f) });
    struct Row
    {
        const char *name;
        QList<RecognizedSegment> input;
        QStringList expected;
    };
    // Words move only if the segment contains some punctuation, does not end with a clause
    // terminator, and the next segment starts at most 1 s later. The gap from 1.0 to 2.0 passes,
    // and 1.0 to 2.01 does not. What follows the last sentence end moves, or the whole segment if
    // there is none; in the three-segment row "so, and" joins "then, we", and the result moves
    // again into "went.". In the last row the receiver would run from 0.5 to 30.6, which is 30.1 s
    // and over the limit.
    const std::vector<Row> rows {
        { "the tail after the last sentence end moves",
          { segment({ word(" We", 0.0f, 0.5f), word(" left.", 0.5f, 1.0f), word(" Then", 1.0f, 1.5f),
                      word(" we", 1.5f, 2.0f), word(" saw", 2.0f, 2.5f) }),
            segment({ word(" the", 3.0f, 3.5f), word(" sea.", 3.5f, 4.0f) }) },
          { "A: We left.", "A: Then we saw the sea." } },
        { "ending with a comma: no reflow",
          { segment({ word(" We", 0.0f, 0.5f), word(" left,", 0.5f, 1.0f) }), segment({ word(" then", 1.5f, 2.0f) }) },
          { "A: We left,", "A: then" } },
        { "ending with a quoted full stop: no reflow",
          { segment({ word(" He", 0.0f, 0.5f), word(" said", 0.5f, 0.8f), word(" \"no.\"", 0.8f, 1.0f) }),
            segment({ word(" Then", 1.5f, 2.0f) }) },
          { "A: He said \"no.\"", "A: Then" } },
        { "a gap over a second: no reflow",
          { segment({ word(" One.", 0.0f, 0.5f), word(" two", 0.5f, 1.0f) }),
            segment({ word(" three", 2.01f, 2.5f) }) },
          { "A: One. two", "A: three" } },
        { "a gap of exactly a second still passes",
          { segment({ word(" One.", 0.0f, 0.5f), word(" two", 0.5f, 1.0f) }), segment({ word(" three", 2.0f, 2.5f) }) },
          { "A: One.", "A: two three" } },
        { "no punctuation at all: never reflowable",
          { segment({ word(" one", 0.0f, 0.5f), word(" two", 0.5f, 1.0f) }), segment({ word(" three", 1.2f, 2.5f) }) },
          { "A: one two", "A: three" } },
        { "no sentence end: the whole segment moves and the next is examined again",
          { segment({ word(" so,", 0.0f, 0.5f), word(" and", 0.5f, 1.0f) }),
            segment({ word(" then,", 1.2f, 1.5f), word(" we", 1.5f, 2.0f) }), segment({ word(" went.", 2.5f, 3.0f) }) },
          { "A: so, and then, we went." } },
        { "the receiving segment may not grow past 30 s",
          { segment({ word(" One.", 0.0f, 0.5f), word(" two", 0.5f, 1.0f) }),
            segment({ word(" three", 1.5f, 30.6f) }) },
          { "A: One. two", "A: three" } },
    };
    for (const Row &row : rows)
        EXPECT_EQ(describe(TranscriptionEngine::resegment(row.input, all)), row.expected) << row.name;
}

TEST(ResegmentTest, DifferentSpeakersNeverExchangeWords)
{
    // The first segment has a comma, no closing punctuation and a gap of only 0.2 s, so with one
    // speaker its words would move. The differing labels alone prevent it.
    const QList<RecognizedSegment> input { segment({ word(" So,", 0.0f, 0.5f), word(" and", 0.5f, 1.0f) }),
                                           segment({ word(" yes.", 1.2f, 1.8f) }) };
    const auto pairs = TranscriptionEngine::resegment(input, lookup({ span("A", 0.0f, 1.1f), span("B", 1.1f, 2.0f) }));
    EXPECT_EQ(describe(pairs), QStringList({ "A: So, and", "B: yes." }));
}

} // namespace
