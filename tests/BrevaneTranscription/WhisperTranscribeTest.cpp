/*
 * Runs the transcriber over whole audio clips and compares what it returns with stored JSON
 * results, from windows through segments down to single words. Each golden case is run twice, once
 * with the default decoding options and once with the suppression options turned off, and each run
 * has its own expected file. Tokens and text must match exactly, while times and probabilities
 * have small tolerances. The largest time differences are gathered along the way and printed at
 * the end.
 */
#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperTranscriber.h>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <iostream>

using namespace WhisperGolden;

namespace {

// A value that is missing or not an array gives an empty list, so an absent "tokens" key matches
// only an empty token list.
std::vector<int> intList(const QJsonValue &value)
{
    std::vector<int> list;
    for (const QJsonValue &item : value.toArray())
        list.push_back(item.toInt());
    return list;
}

struct TranscribeCase
{
    Case golden;
    bool suppress;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter when a case fails.
void PrintTo(const TranscribeCase &c, std::ostream *out)
{
    PrintTo(c.golden, out);
    *out << (c.suppress ? "" : " without suppression");
}

// The two runs of a case stand next to each other, suppressed first: case 0 gives parameters 0 and
// 1, case 1 gives 2 and 3.
std::vector<TranscribeCase> transcribeCases()
{
    std::vector<TranscribeCase> list;
    for (const Case &c : cases())
        for (const bool suppress : { true, false })
            list.push_back({ c, suppress });
    return list;
}

// GoogleTest needs a distinct name for each parameter, so the suffix tells the two runs of one
// case apart.
std::string transcribeCaseName(const testing::TestParamInfo<TranscribeCase> &info)
{
    return caseName({ info.param.golden, info.index }) + (info.param.suppress ? "" : "_nosuppress");
}

} // namespace

class WhisperTranscribeGoldenTest : public testing::TestWithParam<TranscribeCase>
{
protected:
    // Set before each case, so a thread count left by an earlier test in the same process does not
    // carry over.
    void SetUp() override { WhisperKernels::useThreads(1); }
};

TEST_P(WhisperTranscribeGoldenTest, WholeClipMatchesGolden)
{
    REQUIRE_WHISPER_GOLDEN();
    const Case &c = GetParam().golden;
    const QJsonObject golden
        = json(goldenFile(c.model, c.clip, GetParam().suppress ? "transcribe.json" : "transcribe-nosuppress.json"));
    const std::vector<float> samples = wavSamples(path(QString::fromStdString("audio/" + c.clip + ".wav")));
    WhisperDecodingOptions options;
    // The same flag picked the expected file above; options and file must change together, or the
    // run is compared with the other mode's results.
    if (!GetParam().suppress) {
        options.suppressBlank = false;
        options.suppressTokens = false;
        options.maxInitialTimestamp.reset();
    }
    WhisperTranscriber transcriber(std::make_shared<WhisperModel>(modelFolder(c.model)));
    const WhisperTranscription result = transcriber.transcribe(samples.data(), samples.size(), options);

    const QJsonArray windows = golden.value(QLatin1String("windows")).toArray();
    // Must stop the test on a mismatch: the loop counts by the expected windows and would
    // otherwise index past the end of the result.
    ASSERT_EQ(result.windows.size(), size_t(windows.size()));
    for (qsizetype w = 0; w < windows.size(); ++w) {
        const WhisperTranscription::Window &window = result.windows[size_t(w)];
        const QJsonObject expected = windows[w].toObject();
        SCOPED_TRACE("window " + std::to_string(w));
        EXPECT_EQ(window.seek, expected.value(QLatin1String("seek")).toInt());
        EXPECT_EQ(window.frames, expected.value(QLatin1String("frames")).toInt());
        EXPECT_EQ(window.tokens, intList(expected.value(QLatin1String("tokens"))));
        EXPECT_EQ(QString::fromStdString(window.text), expected.value(QLatin1String("text")).toString());
        EXPECT_NEAR(window.averageLogProbability, expected.value(QLatin1String("avg_logprob")).toDouble(), 1e-4);
        EXPECT_EQ(window.skippedAsSilence, expected.value(QLatin1String("skipped_as_silence")).toBool());
    }

    // These only feed the summary line; the checks below decide whether the test passes.
    double worstWord = 0, worstSegment = 0;
    const QJsonArray segments = golden.value(QLatin1String("segments")).toArray();
    ASSERT_EQ(result.segments.size(), size_t(segments.size()));
    for (qsizetype s = 0; s < segments.size(); ++s) {
        const WhisperTranscription::Segment &segment = result.segments[size_t(s)];
        const QJsonObject expected = segments[s].toObject();
        SCOPED_TRACE("segment " + std::to_string(s));
        EXPECT_EQ(segment.id, expected.value(QLatin1String("id")).toInt());
        EXPECT_EQ(segment.seek, expected.value(QLatin1String("seek")).toInt());
        EXPECT_EQ(segment.tokens, intList(expected.value(QLatin1String("tokens"))));
        EXPECT_EQ(QString::fromStdString(segment.text), expected.value(QLatin1String("text")).toString());
        EXPECT_NEAR(segment.start, expected.value(QLatin1String("start")).toDouble(), 0.02);
        EXPECT_NEAR(segment.end, expected.value(QLatin1String("end")).toDouble(), 0.02);
        worstSegment
            = std::max({ worstSegment, std::fabs(segment.start - expected.value(QLatin1String("start")).toDouble()),
                         std::fabs(segment.end - expected.value(QLatin1String("end")).toDouble()) });
        EXPECT_EQ(segment.compressionRatio, expected.value(QLatin1String("compression_ratio")).toDouble());
        const double noSpeech = expected.value(QLatin1String("no_speech_prob")).toDouble();
        // The tolerance is relative: an expected 0.5 allows 0.0005, an expected 0.001 only
        // 0.000001, and an expected 0 demands exactly 0.
        EXPECT_NEAR(segment.noSpeechProbability, noSpeech, 1e-3 * noSpeech);
        const QJsonArray words = expected.value(QLatin1String("words")).toArray();
        // A differing word count ends the whole test here, so later segments go unchecked and the
        // summary is not printed.
        ASSERT_EQ(segment.words.size(), size_t(words.size()));
        for (qsizetype i = 0; i < words.size(); ++i) {
            const WhisperTranscription::Word &word = segment.words[size_t(i)];
            EXPECT_EQ(QString::fromStdString(word.word), words[i][QLatin1String("word")].toString()) << "word " << i;
            EXPECT_NEAR(word.start, words[i][QLatin1String("start")].toDouble(), 0.02) << "word " << i;
            EXPECT_NEAR(word.end, words[i][QLatin1String("end")].toDouble(), 0.02) << "word " << i;
            EXPECT_NEAR(word.probability, words[i][QLatin1String("probability")].toDouble(), 1e-4) << "word " << i;
            worstWord = std::max({ worstWord, std::fabs(word.start - words[i][QLatin1String("start")].toDouble()),
                                   std::fabs(word.end - words[i][QLatin1String("end")].toDouble()) });
        }
    }
    EXPECT_EQ(QString::fromStdString(result.text), golden.value(QLatin1String("text")).toString());
    EXPECT_EQ(result.language, "en");
    // Reached even after failed EXPECT checks, so the size of a time drift shows beside the
    // failures.
    std::cout << c.model << "/" << c.clip << (GetParam().suppress ? "" : " without suppression")
              << ": largest time difference, words " << worstWord << " s, segments " << worstSegment << " s\n";
}

INSTANTIATE_TEST_SUITE_P(Golden, WhisperTranscribeGoldenTest, testing::ValuesIn(transcribeCases()), transcribeCaseName);
