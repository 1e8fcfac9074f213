#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>

#include <gtest/gtest.h>

#include <iostream>

using namespace WhisperGolden;

class WhisperModelGoldenTest : public testing::TestWithParam<Case>
{
};

TEST_P(WhisperModelGoldenTest, EncoderAndFirstLogitsMatchGolden)
{
    REQUIRE_WHISPER_GOLDEN();
    const WhisperModel model(modelFolder(GetParam().model));
    const std::vector<float> mel = floats(goldenFile(GetParam().model, GetParam().clip, "mel.f32"));
    const std::vector<float> encoded = model.encode(mel.data());
    const std::vector<float> goldenEncoded = floats(goldenFile(GetParam().model, GetParam().clip, "encoder.f32"));
    const Difference encoderDifference = compare(encoded, goldenEncoded);
    EXPECT_LE(encoderDifference.relative, 1e-4);

    // The decoder is fed the golden encoder output, so its error is its own.
    WhisperModel::DecoderState state = model.startDecoding(goldenEncoded);
    const WhisperConfig &config = model.config();
    const int prefix[] = {config.startOfTranscript, config.languageToken("en"), config.transcribe};
    const std::vector<float> hidden = model.decode(state, prefix, 3);
    const std::vector<float> logits = model.logits(hidden.data() + 2 * size_t(config.modelWidth), 1);
    const Difference logitDifference = compare(logits, floats(goldenFile(GetParam().model, GetParam().clip, "logits.f32")));
    EXPECT_LE(logitDifference.relative, 1e-4);
    std::cout << GetParam().model << "/" << GetParam().clip << ": encoder " << encoderDifference.relative
              << ", logits " << logitDifference.relative << " (relative max error)\n";
}

INSTANTIATE_TEST_SUITE_P(Golden, WhisperModelGoldenTest, testing::ValuesIn(cases()), caseName);
