/*
 * Checks the network and the numeric kernels under it. The golden suite runs the encoder and the
 * decoder separately against stored tensors, and a further test holds the two ways of getting
 * logits, decodeLogits and decode followed by logits, to identical results. The kernel tests
 * compare argmax, logSumExp, largest and tiledAttention with small tables or with plain reference
 * loops written out here. The thread count is set through WhisperKernels and not through the
 * model, so a test that changes it has to put it back.
 */
#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>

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
    // The usual start of a transcription without a no-timestamps token: start, language, task.
    const int prefix[] = { config.startOfTranscript, config.languageToken("en"), config.transcribe };
    const std::vector<float> hidden = model.decode(state, prefix, 3);
    // decode returns one row of modelWidth values for each token fed in. Skipping two rows reaches
    // the row of the third token, whose logits predict the first token of the transcript.
    const std::vector<float> logits = model.logits(hidden.data() + 2 * size_t(config.modelWidth), 1);
    const Difference logitDifference
        = compare(logits, floats(goldenFile(GetParam().model, GetParam().clip, "logits.f32")));
    EXPECT_LE(logitDifference.relative, 1e-4);
    // The measured errors are printed even on success, which shows how much of the tolerance is
    // used up.
    std::cout << GetParam().model << "/" << GetParam().clip << ": encoder " << encoderDifference.relative << ", logits "
              << logitDifference.relative << " (relative max error)\n";
}

INSTANTIATE_TEST_SUITE_P(Golden, WhisperModelGoldenTest, testing::ValuesIn(cases()), caseName);

// A token straight to its logits gives what decoding it and then asking for its logits gives, bit for bit,
// and repeats exactly for a given number of threads however the threads share the work.
TEST(WhisperModelTest, StepLogitsEqualDecodeThenLogitsAndRepeat)
{
    REQUIRE_WHISPER_GOLDEN();
    const Case first = cases().front();
    const WhisperModel model(modelFolder(first.model));
    const WhisperConfig &config = model.config();
    const std::vector<float> encoded = floats(goldenFile(first.model, first.clip, "encoder.f32"));
    const int prefix[] = { config.startOfTranscript, config.languageToken("en"), config.transcribe };
    const int tokens[] = { config.timestampBegin, 440, 1002, 13 };
    // One thread, an odd count and a larger one split the work differently. Results are compared
    // within a thread count and never between two, so a change in the last bits from one count to
    // another is allowed.
    for (const int threads : { 1, 3, 8 }) {
        WhisperKernels::useThreads(threads);
        std::vector<std::vector<float>> runs;
        for (int run = 0; run < 2; ++run) {
            // Both states start from the same encoder output and get the same prefix. Decoding
            // changes a state, so the two paths need one each, and fresh ones for each run.
            WhisperModel::DecoderState fused = model.startDecoding(encoded), separate = model.startDecoding(encoded);
            model.decode(fused, prefix, 3);
            model.decode(separate, prefix, 3);
            std::vector<float> logits, all;
            for (const int token : tokens) {
                model.decodeLogits(fused, token, logits);
                // Both states have to take in the same token before the comparison; skipping one
                // here would put them at different positions for all later tokens.
                const std::vector<float> hidden = model.decode(separate, &token, 1);
                // Exact equality on purpose: decodeLogits may be organised differently inside, but
                // must not change a single bit.
                EXPECT_EQ(logits, model.logits(hidden.data(), 1)) << threads << " threads, token " << token;
                all.insert(all.end(), logits.begin(), logits.end());
            }
            runs.push_back(all);
        }
        EXPECT_EQ(runs[0], runs[1]) << threads << " threads";
    }
    // Later tests in this process would otherwise go on with the 8 threads of the last round.
    WhisperKernels::useThreads(WhisperKernels::availableThreads());
}

// Greedy decoding picks tokens by the largest logit, so a tie has to be settled the same way
// whatever the block size: by the lowest index. When all values are -infinity, or there are none,
// the result is 0, so callers cannot tell these cases from a real maximum at index 0.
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
    // A length in the range of a real vocabulary. std::max_element also returns the first of equal
    // values, so the two agree on ties.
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
    // Each 97th value, starting with index 0, is -infinity, the mark of a forbidden token.
    for (size_t i = 0; i < logits.size(); ++i)
        logits[i] = 12.0f * std::sin(float(i) * 0.73f) + (i % 97 == 0 ? -inf : 0.0f);
    double maximum = -INFINITY, sum = 0;
    for (const float value : logits)
        maximum = std::max(maximum, double(value));
    // Subtracting the maximum first keeps each exponential at 1 or below, and adding it back after
    // the logarithm gives the same sum. Forbidden values contribute exp(-infinity), which is 0.
    for (const float value : logits)
        sum += std::exp(double(value) - maximum);
    EXPECT_NEAR(WhisperKernels::logSumExp(logits.data(), int(logits.size())), maximum + std::log(sum), 1e-6);

    // With nothing but -infinity the shift by the maximum would compute -infinity minus -infinity,
    // which is NaN. The kernel has to return -infinity instead.
    const std::vector<float> forbidden(37, -inf);
    EXPECT_EQ(WhisperKernels::logSumExp(forbidden.data(), int(forbidden.size())), -INFINITY);
    // A single finite value among forbidden ones is its own result: 2.5 + log(1).
    const float one[] = { -inf, 2.5f, -inf };
    EXPECT_NEAR(WhisperKernels::logSumExp(one, 3), 2.5, 1e-7);
}

// The result holds indices, largest value first. In the first row 7 at index 6 leads, then the two
// threes at 1 and 3 in index order. Asking for more than there is returns what there is: five out
// of two values gives two indices.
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
// positions take more than one pass over a head's keys on any second-level cache up to 1.5 MB.
TEST(WhisperKernelsTest, TiledAttentionMatchesPlainAttentionAndRepeats)
{
    const struct
    {
        int heads, headSize, count;
    } table[] = { { 2, 64, 1 }, { 2, 64, 5 }, { 3, 64, 67 }, { 2, 64, 1500 }, { 1, 64, 3000 }, { 2, 32, 130 } };
    for (const auto &row : table) {
        // Queries, keys and values lie side by side in one row per position, each width floats
        // long. With 2 heads of 64, width is 128 and stride 384, so the key of head 1 at position
        // 2 starts at 2 * 384 + 128 + 64 = 960.
        const int width = row.heads * row.headSize, stride = 3 * width;
        std::vector<float> qkv(size_t(row.count) * size_t(stride));
        for (size_t i = 0; i < qkv.size(); ++i)
            qkv[i] = 2.0f * std::sin(float(i) * 0.61f) + std::cos(float(i % 101) * 1.7f);
        std::vector<float> output(size_t(row.count) * size_t(width)), again(output.size());
        WhisperKernels::tiledAttention(qkv.data(), qkv.data() + width, qkv.data() + 2 * width, stride, row.count,
                                       row.heads, row.headSize, output.data(), width);
        WhisperKernels::tiledAttention(qkv.data(), qkv.data() + width, qkv.data() + 2 * width, stride, row.count,
                                       row.heads, row.headSize, again.data(), width);
        // Two runs on the same input must agree bit for bit; closeness to the true result is
        // checked separately below.
        EXPECT_EQ(output, again) << row.count;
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
                    // Scaled dot product: dividing by the root of the head size comes before the
                    // softmax.
                    scores[size_t(j)] = dot / std::sqrt(double(row.headSize));
                    top = std::max(top, scores[size_t(j)]);
                }
                // The assignment inside replaces the score by its exponential, and that new value
                // is added to the sum. Subtracting top keeps the exponentials at 1 or below; the
                // common factor cancels when expected is divided by sum.
                for (double &score : scores)
                    sum += score = std::exp(score - top);
                for (int c = 0; c < row.headSize; ++c) {
                    double expected = 0;
                    for (int j = 0; j < row.count; ++j)
                        expected += scores[size_t(j)]
                            * double(qkv[size_t(j) * size_t(stride) + size_t(2 * width + h * row.headSize + c)]);
                    expected /= sum;
                    const float got = output[size_t(i) * size_t(width) + size_t(h * row.headSize + c)];
                    // The 1 in the divisor makes this an absolute error for values near zero and a
                    // relative one for large values, so a result close to 0 does not blow up the
                    // measure.
                    worst = std::max(worst, std::abs(double(got) - expected) / (1.0 + std::abs(expected)));
                }
            }
        EXPECT_LT(worst, 2e-5) << row.heads << " heads of " << row.headSize << ", " << row.count << " positions";
    }
}
