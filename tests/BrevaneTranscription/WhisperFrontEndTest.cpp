/*
 * Checks the stages around the network without running it: the log-mel spectrogram that goes in,
 * the tokenizer that turns tokens back into text, and the configuration that supplies the special
 * token numbers. Most tests compare with the golden files and so begin with
 * REQUIRE_WHISPER_GOLDEN; the UTF-8 table carries its own expectations and runs without them.
 */
#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/whisper/WhisperConfig.h>
#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperTokenizer.h>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <iostream>

using namespace WhisperGolden;

TEST(WhisperLogMelTest, FilterBankMatchesTheModelsOwnBank)
{
    REQUIRE_WHISPER_GOLDEN();
    for (const int mels : { 80, 128 }) {
        const std::vector<float> golden = floats(path(QStringLiteral("frontend/mel_filters_%1x201.f32").arg(mels)));
        // The bank depends on nothing but the number of mel bins, so no audio is needed, and the
        // limit can be tighter than the one for whole spectrograms.
        const Difference difference = compare(WhisperLogMel(mels).filters(), golden);
        EXPECT_LT(difference.relative, 1e-6) << mels << " bins";
    }
}

class WhisperLogMelGoldenTest : public testing::TestWithParam<Case>
{
};

TEST_P(WhisperLogMelGoldenTest, FirstWindowMatchesGolden)
{
    REQUIRE_WHISPER_GOLDEN();
    const std::vector<float> samples = wavSamples(path(QString::fromStdString("audio/" + GetParam().clip + ".wav")));
    const int mels = GetParam().model == "tiny80" ? 80 : 128;
    // The window is the clip cut or padded to 30 s before the spectrum is taken.
    const size_t used = std::min(samples.size(), size_t(WhisperLogMel::kWindowSamples));
    // The third argument is the number of padding samples, so that used and padding add up to one
    // window. A 10 s clip gives 160000 used and 320000 padding; a clip longer than the window
    // gives no padding.
    const std::vector<float> mel
        = WhisperLogMel(mels).compute(samples.data(), used, size_t(WhisperLogMel::kWindowSamples) - used);
    const Difference difference = compare(mel, floats(goldenFile(GetParam().model, GetParam().clip, "mel.f32")));
    EXPECT_LE(difference.relative, 1e-4);
    std::cout << GetParam().model << "/" << GetParam().clip << ": log-mel " << difference.relative
              << " (relative max error)\n";
}

INSTANTIATE_TEST_SUITE_P(Golden, WhisperLogMelGoldenTest, testing::ValuesIn(cases()), caseName);

TEST(WhisperTokenizerTest, InvalidUtf8IsReplacedPerMaximalSubpart)
{
    struct Row
    {
        std::string bytes;
        std::string text;
    };
    // U+FFFD, the replacement character, in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // A sequence that starts validly and breaks off yields one replacement, while a byte that
    // cannot continue the sequence counts anew. F4 90 would lie above U+10FFFF and E0 80 would be
    // overlong, so in both the lead byte is already invalid alone and each byte is replaced. The
    // literal before "a" is split because a hex escape takes in all hex digits that follow, and a
    // is one.
    const Row rows[] = {
        { "plain", "plain" },
        { "\xC3\xA9", "\xC3\xA9" },
        { "\xE3\x81", replacement }, // truncated three-byte sequence: one replacement
        { "\xE3\x81"
          "a",
          replacement + "a" }, // broken by an ASCII byte
        { "\xF0\x9F\x98", replacement }, // truncated four-byte sequence
        { "\x80\x80", replacement + replacement }, // lone continuation bytes each count
        { "\xC0\xAF", replacement + replacement }, // overlong lead is invalid on its own
        { "\xED\xA0\x80", replacement + replacement + replacement }, // surrogates are not UTF-8
        { "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "\xE0\x80", replacement + replacement },
    };
    for (const Row &row : rows)
        EXPECT_EQ(WhisperTokenizer::decodeUtf8Replacing(row.bytes), row.text) << "input of " << row.bytes.size();
}

TEST(WhisperTokenizerTest, DecodesGoldenTokensToTheirText)
{
    REQUIRE_WHISPER_GOLDEN();
    for (const Case &c : cases()) {
        const WhisperConfig config = WhisperConfig::fromFolder(modelFolder(c.model));
        const WhisperTokenizer tokenizer(modelFolder(c.model), config);
        const QJsonObject golden = json(goldenFile(c.model, c.clip, "transcribe-nosuppress.json"));
        for (const QJsonValue &window : golden.value(QLatin1String("windows")).toArray()) {
            std::vector<int> tokens;
            for (const QJsonValue &token : window[QLatin1String("tokens")].toArray())
                tokens.push_back(token.toInt());
            // The decoded text is trimmed before comparing, so whitespace at either end of a
            // window does not count.
            const QString text = QString::fromStdString(tokenizer.decode(tokens)).trimmed();
            EXPECT_EQ(text, window[QLatin1String("text")].toString()) << c.model << "/" << c.clip;
        }
    }
}

// The second vocabulary has one more language, "yue", at the end of the list. Language tokens come
// before the task tokens, so this one entry moves the later special tokens up by one: transcribe
// goes from 50359 to 50360 and timestampBegin from 50364 to 50365.
TEST(WhisperConfigTest, ReadsSpecialTokensOfBothVocabularies)
{
    REQUIRE_WHISPER_GOLDEN();
    const WhisperConfig tiny = WhisperConfig::fromFolder(modelFolder("tiny80"));
    const WhisperConfig turbo = WhisperConfig::fromFolder(modelFolder("turbo-shaped"));
    EXPECT_EQ(tiny.languages.size(), 99u);
    EXPECT_EQ(turbo.languages.size(), 100u);
    EXPECT_EQ(turbo.languages.back(), "yue");
    EXPECT_EQ(tiny.transcribe, 50359);
    EXPECT_EQ(turbo.transcribe, 50360);
    EXPECT_EQ(tiny.noSpeech, 50362);
    EXPECT_EQ(turbo.noSpeech, 50363);
    EXPECT_EQ(tiny.timestampBegin, 50364);
    EXPECT_EQ(turbo.timestampBegin, 50365);
    EXPECT_EQ(tiny.languageToken("en"), 50259);
    // Pairs of decoder layer and attention head.
    EXPECT_EQ(tiny.alignmentHeads, (std::vector<std::pair<int, int>> { { 0, 3 }, { 1, 0 }, { 1, 2 } }));
    EXPECT_EQ(turbo.suppressTokens.size(), 88u);
}
