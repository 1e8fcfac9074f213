#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>
#include <BrevaneTranscription/whisper/WhisperThreads.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>

using namespace WhisperGolden;

class WhisperModelGoldenTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { WhisperThreads::useFixed(goldenThreads()); }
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
    const int prefix[] = { config.startOfTranscript, config.languageToken("en"), config.transcribe };
    const std::vector<float> hidden = model.decode(state, prefix, 3);
    const std::vector<float> logits = model.logits(hidden.data() + 2 * size_t(config.modelWidth), 1);
    const Difference logitDifference
        = compare(logits, floats(goldenFile(GetParam().model, GetParam().clip, "logits.f32")));
    EXPECT_LE(logitDifference.relative, 1e-4);
    std::cout << GetParam().model << "/" << GetParam().clip << ": encoder " << encoderDifference.relative << ", logits "
              << logitDifference.relative << " (relative max error)\n";
}

INSTANTIATE_TEST_SUITE_P(Golden, WhisperModelGoldenTest, testing::ValuesIn(cases()), caseName);

// A token straight to its logits gives what decoding it and then asking for its logits gives, bit for bit,
// and the same bits again however many threads share the work and however they share it.
TEST(WhisperModelTest, StepLogitsEqualDecodeThenLogitsAndRepeatWhateverTheThreads)
{
    REQUIRE_WHISPER_GOLDEN();
    const Case first = cases().front();
    const WhisperModel model(modelFolder(first.model));
    const WhisperConfig &config = model.config();
    const std::vector<float> encoded = floats(goldenFile(first.model, first.clip, "encoder.f32"));
    const int prefix[] = { config.startOfTranscript, config.languageToken("en"), config.transcribe };
    const int tokens[] = { config.timestampBegin, 440, 1002, 13 };
    std::vector<float> oneThread;
    for (const int threads : { 1, 3, 8 }) {
        WhisperThreads::useFixed(threads);
        std::vector<std::vector<float>> runs;
        for (int run = 0; run < 2; ++run) {
            WhisperModel::DecoderState fused = model.startDecoding(encoded), separate = model.startDecoding(encoded);
            model.decode(fused, prefix, 3);
            model.decode(separate, prefix, 3);
            std::vector<float> logits, all;
            for (const int token : tokens) {
                model.decodeLogits(fused, token, logits);
                const std::vector<float> hidden = model.decode(separate, &token, 1);
                EXPECT_EQ(logits, model.logits(hidden.data(), 1)) << threads << " threads, token " << token;
                all.insert(all.end(), logits.begin(), logits.end());
            }
            runs.push_back(all);
        }
        EXPECT_EQ(runs[0], runs[1]) << threads << " threads";
        if (oneThread.empty())
            oneThread = runs[0];
        EXPECT_EQ(runs[0], oneThread) << threads << " threads against one";
    }
    WhisperThreads::followFreeProcessors();
}

TEST(WhisperKernelsTest, ArgmaxFindsTheFirstLargestValue)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        std::vector<float> values;
        int expected;
    } table[] = {
        { { 1, 5, 3 }, 1 },
        { { 2, 9, 4, 9, 1, 0, 0, 0, 9, 0 }, 1 }, // ties: the first, also across vector blocks
        { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 }, 11 }, // in the tail past the last full block
        { { -inf, -inf, -inf }, 0 }, // everything forbidden
        { { -3, -1, -2, -1, -5, -6, -7, -8, -9 }, 1 },
        { {}, 0 },
    };
    for (const auto &row : table)
        EXPECT_EQ(WhisperKernels::argmax(row.values.data(), int(row.values.size())), row.expected);
    std::vector<float> large(50257);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = std::sin(float(i) * 0.37f);
    EXPECT_EQ(WhisperKernels::argmax(large.data(), int(large.size())),
              int(std::max_element(large.begin(), large.end()) - large.begin()));
}

TEST(WhisperKernelsTest, LogSumExpMatchesTheDoubleSumAndKeepsForbiddenValuesOut)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> logits(51866);
    for (size_t i = 0; i < logits.size(); ++i)
        logits[i] = 12.0f * std::sin(float(i) * 0.73f) + (i % 97 == 0 ? -inf : 0.0f);
    double maximum = -INFINITY, sum = 0;
    for (const float value : logits)
        maximum = std::max(maximum, double(value));
    for (const float value : logits)
        sum += std::exp(double(value) - maximum);
    EXPECT_NEAR(WhisperKernels::logSumExp(logits.data(), int(logits.size())), maximum + std::log(sum), 1e-6);

    const std::vector<float> forbidden(37, -inf);
    EXPECT_EQ(WhisperKernels::logSumExp(forbidden.data(), int(forbidden.size())), -INFINITY);
    const float one[] = { -inf, 2.5f, -inf };
    EXPECT_NEAR(WhisperKernels::logSumExp(one, 3), 2.5, 1e-7);
}

TEST(WhisperKernelsTest, LargestKeepsTheTopValuesInOrderWithTheLowerIndexFirstAmongEquals)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        std::vector<float> values;
        int count;
        std::vector<int> expected;
    } table[] = {
        { { 0.5f, 3, 1, 3, 2, -inf, 7 }, 3, { 6, 1, 3 } },
        { { 4, 4, 4, 4 }, 2, { 0, 1 } },
        { { -inf, 1, -inf }, 3, { 1, 0, 2 } }, // fewer finite values than asked: the forbidden ones follow
        { { 2, 1 }, 5, { 0, 1 } },
    };
    for (const auto &row : table)
        EXPECT_EQ(WhisperKernels::largest(row.values.data(), int(row.values.size()), row.count), row.expected);
}

// The encoder's attention against a plain double-precision one, at head sizes with and without the
// processor-specific path, and at position counts that fill no block, part of one, and many; 3,000
// positions take more than one pass over a head's keys on any second-level cache up to 1.5 MB. The same
// bits on one thread and on several.
TEST(WhisperKernelsTest, TiledAttentionMatchesPlainAttentionAndRepeatsWhateverTheThreads)
{
    const struct
    {
        int heads, headSize, count;
    } table[] = { { 2, 64, 1 }, { 2, 64, 5 }, { 3, 64, 67 }, { 2, 64, 1500 }, { 1, 64, 3000 }, { 2, 32, 130 } };
    for (const auto &row : table) {
        const int width = row.heads * row.headSize, stride = 3 * width;
        std::vector<float> qkv(size_t(row.count) * size_t(stride));
        for (size_t i = 0; i < qkv.size(); ++i)
            qkv[i] = 2.0f * std::sin(float(i) * 0.61f) + std::cos(float(i % 101) * 1.7f);
        std::vector<float> output(size_t(row.count) * size_t(width)), again(output.size());
        WhisperThreads::useFixed(1);
        WhisperKernels::tiledAttention(qkv.data(), qkv.data() + width, qkv.data() + 2 * width, stride, row.count,
                                       row.heads, row.headSize, output.data(), width);
        for (const int threads : { 3, 8 }) {
            WhisperThreads::useFixed(threads);
            WhisperKernels::tiledAttention(qkv.data(), qkv.data() + width, qkv.data() + 2 * width, stride, row.count,
                                           row.heads, row.headSize, again.data(), width);
            EXPECT_EQ(output, again) << row.count << " positions, " << threads << " threads";
        }
        double worst = 0;
        for (int h = 0; h < row.heads; ++h)
            for (int i = 0; i < row.count; ++i) {
                const float *q = qkv.data() + size_t(i) * size_t(stride) + size_t(h * row.headSize);
                std::vector<double> scores(size_t(row.count));
                double top = -INFINITY, sum = 0;
                for (int j = 0; j < row.count; ++j) {
                    const float *k = qkv.data() + size_t(j) * size_t(stride) + size_t(width + h * row.headSize);
                    double dot = 0;
                    for (int c = 0; c < row.headSize; ++c)
                        dot += double(q[c]) * double(k[c]);
                    scores[size_t(j)] = dot / std::sqrt(double(row.headSize));
                    top = std::max(top, scores[size_t(j)]);
                }
                for (double &score : scores)
                    sum += score = std::exp(score - top);
                for (int c = 0; c < row.headSize; ++c) {
                    double expected = 0;
                    for (int j = 0; j < row.count; ++j)
                        expected += scores[size_t(j)]
                            * double(qkv[size_t(j) * size_t(stride) + size_t(2 * width + h * row.headSize + c)]);
                    expected /= sum;
                    const float got = output[size_t(i) * size_t(width) + size_t(h * row.headSize + c)];
                    worst = std::max(worst, std::abs(double(got) - expected) / (1.0 + std::abs(expected)));
                }
            }
        EXPECT_LT(worst, 2e-5) << row.heads << " heads of " << row.headSize << ", " << row.count << " positions";
    }
    WhisperThreads::followFreeProcessors();
}

// The products through BLAS against a double-precision reference, in shapes of one tile, of tiles cut at both
// edges, of many, and of many large ones; and the same bits on one, three and eight threads.
TEST(WhisperKernelsTest, ProductsMatchTheirReferenceAndRepeatWhateverTheThreads)
{
    const struct
    {
        int rows, inputs, outputs;
    } table[] = { { 9, 64, 40 }, { 300, 70, 600 }, { 1500, 64, 192 }, { 130, 384, 1030 }, { 1600, 16, 3000 } };
    for (const auto &row : table) {
        std::vector<float> x(size_t(row.rows) * size_t(row.inputs)), w(size_t(row.outputs) * size_t(row.inputs));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(float(i) * 0.37f);
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = std::cos(float(i) * 0.29f) * 0.5f;
        // Rows of y wider than the product, as the encoder's stacked projections write them.
        const int ldy = row.outputs + 3;
        std::vector<float> first(size_t(row.rows) * size_t(ldy), -1.0f), again(first.size(), -1.0f);
        WhisperThreads::useFixed(1);
        WhisperKernels::matmulTransposed(x.data(), row.rows, row.inputs, w.data(), row.outputs, first.data(), ldy);
        double worst = 0;
        for (int r = 0; r < row.rows; ++r) {
            for (int o = 0; o < row.outputs; ++o) {
                double expected = 0;
                for (int i = 0; i < row.inputs; ++i)
                    expected += double(x[size_t(r) * size_t(row.inputs) + size_t(i)])
                        * double(w[size_t(o) * size_t(row.inputs) + size_t(i)]);
                worst = std::max(worst, std::abs(double(first[size_t(r) * size_t(ldy) + size_t(o)]) - expected));
            }
            for (int o = row.outputs; o < ldy; ++o)
                EXPECT_EQ(first[size_t(r) * size_t(ldy) + size_t(o)], -1.0f) << "written past the product";
        }
        EXPECT_LT(worst, 1e-4 * row.inputs) << row.rows << " × " << row.inputs << " × " << row.outputs;
        for (const int threads : { 3, 8 }) {
            WhisperThreads::useFixed(threads);
            WhisperKernels::matmulTransposed(x.data(), row.rows, row.inputs, w.data(), row.outputs, again.data(), ldy);
            EXPECT_EQ(first, again) << row.rows << " × " << row.inputs << " × " << row.outputs << ", " << threads
                                    << " threads";
        }
    }
    WhisperThreads::followFreeProcessors();
}
