/*
 * Decodes one window of each golden case with WhisperTranscriber and compares the outcome with the
 * stored JSON answer: tokens, text, probabilities and the log probability of each step. The input
 * is the stored mel tensor and not one computed here, so a difference in the log-mel front end
 * cannot show up as a decoding error. The same window then goes through language detection.
 */
#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/whisper/WhisperThreads.h>
#include <BrevaneTranscription/whisper/WhisperTranscriber.h>

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace WhisperGolden;

namespace {

std::vector<int> intList(const QJsonValue &value)
{
    std::vector<int> list;
    for (const QJsonValue &item : value.toArray())
        list.push_back(item.toInt());
    return list;
}

} // namespace

class WhisperDecodeGoldenTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { WhisperThreads::useFixed(goldenThreads()); }
};

TEST_P(WhisperDecodeGoldenTest, GreedyTimestampedDecodeMatchesGolden)
{
    // This has to come first: its ASSERT returns from the test body, so nothing below tries to
    // read absent files.
    REQUIRE_WHISPER_GOLDEN();
    const QJsonObject golden = json(goldenFile(GetParam().model, GetParam().clip, "decode.json"));
    WhisperTranscriber transcriber(std::make_shared<WhisperModel>(modelFolder(GetParam().model)));
    const std::vector<float> mel = floats(goldenFile(GetParam().model, GetParam().clip, "mel.f32"));
    const WhisperTranscriber::Decoding decoding = transcriber.decodeWindow(mel.data(), WhisperDecodingOptions());

    EXPECT_EQ(decoding.tokens, intList(golden.value(QLatin1String("tokens"))));
    EXPECT_EQ(QString::fromStdString(decoding.text), golden.value(QLatin1String("text")).toString());
    EXPECT_NEAR(decoding.averageLogProbability, golden.value(QLatin1String("avg_logprob")).toDouble(), 1e-4);
    const double noSpeech = golden.value(QLatin1String("no_speech_prob")).toDouble();
    // The tolerance scales with the expected value, because a fixed one would accept almost
    // anything for a tiny probability: 0.002 is allowed to be off by 0.000002.
    EXPECT_NEAR(decoding.noSpeechProbability, noSpeech, 1e-3 * noSpeech);
    EXPECT_EQ(decoding.compressionRatio, golden.value(QLatin1String("compression_ratio")).toDouble());
    EXPECT_EQ(decoding.endedWithEndOfText, golden.value(QLatin1String("ended_with_eot")).toBool());
    const QJsonArray steps = golden.value(QLatin1String("steps")).toArray();
    // An ASSERT, because the loop below indexes decoding.steps by the golden count.
    ASSERT_EQ(decoding.steps.size(), size_t(steps.size()));
    for (qsizetype i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(decoding.steps[size_t(i)].logProbability, steps[i][QLatin1String("logprob")].toDouble(), 1e-4)
            << "step " << i;

    // Language detection on the same window, for recordings whose language is not given.
    const std::vector<std::pair<std::string, double>> languages
        = transcriber.detectLanguage(transcriber.model().encode(mel.data()));
    const QJsonArray top = golden.value(QLatin1String("language_detection"))[QLatin1String("top5")].toArray();
    // Entries are compared by position, so detectLanguage has to return the languages in the
    // golden order, and at least as many as the golden list holds.
    for (qsizetype i = 0; i < top.size(); ++i) {
        EXPECT_EQ(QString::fromStdString(languages[size_t(i)].first), top[i][QLatin1String("language")].toString());
        EXPECT_NEAR(languages[size_t(i)].second, top[i][QLatin1String("probability")].toDouble(), 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, WhisperDecodeGoldenTest, testing::ValuesIn(cases()), caseName);
