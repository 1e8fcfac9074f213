#include "WhisperModel.h"

#include "SafetensorsFile.h"
#include "WhisperError.h"
#include "WhisperKernels.h"
#include "WhisperLogMel.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

std::vector<float> widened(const uint16_t *source, size_t count)
{
    std::vector<float> values(count);
    WhisperKernels::halfToFloat(source, values.data(), count);
    return values;
}

// One multi-head attention over queries [queryCount × width] and keys/values [keyCount × width] whose rows
// are `stride` floats apart. With `causalOffset` ≥ 0, query i sees keys up to causalOffset + i.
// A single query (a decoding step) runs its heads in parallel with plain loops; many queries run head after
// head through multi-threaded BLAS, which must not be called from inside a parallel region of ours.
void attention(const float *queries, int queryCount, const float *keys, const float *values, int keyCount,
               int stride, int heads, int width, int causalOffset, float *output,
               const std::vector<std::pair<int, std::vector<float> *>> &capture)
{
    const int headSize = width / heads;
    const float scale = 1.0f / std::sqrt(float(headSize));
    if (queryCount == 1) {
        const int visible = causalOffset >= 0 ? std::min(keyCount, causalOffset + 1) : keyCount;
#pragma omp parallel if (size_t(visible) * size_t(width) > (size_t(1) << 16))
        {
            std::vector<float> scores(static_cast<size_t>(keyCount));
#pragma omp for schedule(static)
            for (int h = 0; h < heads; ++h) {
                const float *q = queries + size_t(h) * size_t(headSize);
                const size_t column = size_t(h) * size_t(headSize);
                for (int j = 0; j < visible; ++j)
                    scores[size_t(j)] = scale * WhisperKernels::dot(q, keys + size_t(j) * size_t(stride) + column, headSize);
                for (const auto &[head, target] : capture)
                    if (head == h)
                        target->assign(scores.begin(), scores.begin() + visible);
                WhisperKernels::softmax(scores.data(), visible);
                float *out = output + column;
                std::fill(out, out + headSize, 0.0f);
                for (int j = 0; j < visible; ++j)
                    WhisperKernels::addScaled(out, values + size_t(j) * size_t(stride) + column, scores[size_t(j)],
                                              headSize);
            }
        }
        return;
    }
    std::vector<float> scores(size_t(queryCount) * size_t(keyCount));
    for (int h = 0; h < heads; ++h) {
        const size_t column = size_t(h) * size_t(headSize);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, queryCount, keyCount, headSize, scale, queries + column,
                    width, keys + column, stride, 0.0f, scores.data(), keyCount);
        for (const auto &[head, target] : capture)
            if (head == h)
                target->assign(scores.begin(), scores.end());
#pragma omp parallel for schedule(static) if (size_t(queryCount) * size_t(keyCount) > (size_t(1) << 15))
        for (int i = 0; i < queryCount; ++i) {
            float *row = scores.data() + size_t(i) * size_t(keyCount);
            const int visible = causalOffset >= 0 ? std::min(keyCount, causalOffset + i + 1) : keyCount;
            WhisperKernels::softmax(row, visible);
            std::fill(row + visible, row + keyCount, 0.0f);
        }
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, queryCount, headSize, keyCount, 1.0f, scores.data(),
                    keyCount, values + column, stride, 0.0f, output + column, width);
    }
}

// Every pass of every model in the process takes its turn: each one already spreads over all cores, and two
// at once (the two halves of a long recording) would only fight over them, with OpenMP's spinning barriers
// making that fight far slower than taking turns.
std::mutex &computeMutex()
{
    static std::mutex mutex;
    return mutex;
}

void addInPlace(float *target, const float *source, size_t count)
{
#pragma omp parallel for schedule(static) if (count > 65536)
    for (size_t i = 0; i < count; ++i)
        target[i] += source[i];
}

} // namespace

WhisperModel::WhisperModel(const QString &modelFolder)
    : m_folder(modelFolder)
    , m_config(WhisperConfig::fromFolder(modelFolder))
    , m_file(std::make_unique<SafetensorsFile>(modelFolder + QLatin1String("/model.safetensors")))
{
    const WhisperConfig &c = m_config;
    const int d = c.modelWidth;
    if (c.audioPositions * 2 != WhisperLogMel::kWindowFrames)
        throw WhisperError("The speech model expects audio windows of an unsupported length.");
    m_conv1Weight = m_file->halfTensor("model.encoder.conv1.weight", {d, c.melCount, 3});
    m_conv1Bias = widened(m_file->halfTensor("model.encoder.conv1.bias", {d}), size_t(d));
    m_conv2Weight = m_file->halfTensor("model.encoder.conv2.weight", {d, d, 3});
    m_conv2Bias = widened(m_file->halfTensor("model.encoder.conv2.bias", {d}), size_t(d));
    m_encoderPositions = widened(m_file->halfTensor("model.encoder.embed_positions.weight", {c.audioPositions, d}),
                                 size_t(c.audioPositions) * size_t(d));
    for (int i = 0; i < c.encoderLayers; ++i) {
        const std::string prefix = "model.encoder.layers." + std::to_string(i) + ".";
        EncoderLayer layer;
        layer.attentionNorm = norm(prefix + "self_attn_layer_norm");
        layer.query = linear(prefix + "self_attn.q_proj", d, d, true);
        layer.key = linear(prefix + "self_attn.k_proj", d, d, false);
        layer.value = linear(prefix + "self_attn.v_proj", d, d, true);
        layer.output = linear(prefix + "self_attn.out_proj", d, d, true);
        layer.feedForwardNorm = norm(prefix + "final_layer_norm");
        layer.feedForwardIn = linear(prefix + "fc1", c.encoderFeedForward, d, true);
        layer.feedForwardOut = linear(prefix + "fc2", d, c.encoderFeedForward, true);
        m_encoderLayers.push_back(std::move(layer));
    }
    m_encoderNorm = norm("model.encoder.layer_norm");
    m_tokenEmbedding = m_file->halfTensor("model.decoder.embed_tokens.weight", {c.vocabularySize, d});
    m_decoderPositions = widened(m_file->halfTensor("model.decoder.embed_positions.weight", {c.textPositions, d}),
                                 size_t(c.textPositions) * size_t(d));
    for (int i = 0; i < c.decoderLayers; ++i) {
        const std::string prefix = "model.decoder.layers." + std::to_string(i) + ".";
        DecoderLayer layer;
        layer.selfAttentionNorm = norm(prefix + "self_attn_layer_norm");
        layer.query = linear(prefix + "self_attn.q_proj", d, d, true);
        layer.key = linear(prefix + "self_attn.k_proj", d, d, false);
        layer.value = linear(prefix + "self_attn.v_proj", d, d, true);
        layer.output = linear(prefix + "self_attn.out_proj", d, d, true);
        layer.crossAttentionNorm = norm(prefix + "encoder_attn_layer_norm");
        layer.crossQuery = linear(prefix + "encoder_attn.q_proj", d, d, true);
        layer.crossKey = linear(prefix + "encoder_attn.k_proj", d, d, false);
        layer.crossValue = linear(prefix + "encoder_attn.v_proj", d, d, true);
        layer.crossOutput = linear(prefix + "encoder_attn.out_proj", d, d, true);
        layer.feedForwardNorm = norm(prefix + "final_layer_norm");
        layer.feedForwardIn = linear(prefix + "fc1", c.decoderFeedForward, d, true);
        layer.feedForwardOut = linear(prefix + "fc2", d, c.decoderFeedForward, true);
        m_decoderLayers.push_back(std::move(layer));
    }
    m_decoderNorm = norm("model.decoder.layer_norm");
}

WhisperModel::~WhisperModel() = default;

WhisperModel::Linear WhisperModel::linear(const std::string &name, int outputs, int inputs, bool withBias) const
{
    Linear layer;
    layer.weight = m_file->halfTensor(name + ".weight", {outputs, inputs});
    if (withBias)
        layer.bias = widened(m_file->halfTensor(name + ".bias", {outputs}), size_t(outputs));
    layer.outputs = outputs;
    layer.inputs = inputs;
    return layer;
}

WhisperModel::Norm WhisperModel::norm(const std::string &name) const
{
    const int d = m_config.modelWidth;
    return {widened(m_file->halfTensor(name + ".weight", {d}), size_t(d)),
            widened(m_file->halfTensor(name + ".bias", {d}), size_t(d))};
}

void WhisperModel::applyLinear(const Linear &layer, const float *x, int rows, float *y) const
{
    WhisperKernels::linear(x, rows, layer.weight, layer.bias.empty() ? nullptr : layer.bias.data(), layer.outputs,
                           layer.inputs, y);
}

std::vector<float> WhisperModel::encode(const float *mel) const
{
    const std::lock_guard turn(computeMutex());
    const int d = m_config.modelWidth, mels = m_config.melCount, frames = WhisperLogMel::kWindowFrames;
    const int positions = m_config.audioPositions;
    // Both convolutions (kernel 3, padding 1) become matrix products over unfolded inputs whose column order
    // (input channel, tap) matches the stored weights [out, in, 3].
    std::vector<float> unfolded(size_t(frames) * size_t(mels) * 3);
#pragma omp parallel for schedule(static)
    for (int t = 0; t < frames; ++t)
        for (int c = 0; c < mels; ++c)
            for (int k = 0; k < 3; ++k) {
                const int source = t + k - 1;
                unfolded[(size_t(t) * size_t(mels) + size_t(c)) * 3 + size_t(k)]
                    = source >= 0 && source < frames ? mel[size_t(c) * size_t(frames) + size_t(source)] : 0.0f;
            }
    std::vector<float> first(size_t(frames) * size_t(d));
    WhisperKernels::linear(unfolded.data(), frames, m_conv1Weight, m_conv1Bias.data(), d, mels * 3, first.data());
    WhisperKernels::gelu(first.data(), first.size());
    unfolded.assign(size_t(positions) * size_t(d) * 3, 0.0f);
#pragma omp parallel for schedule(static)
    for (int t = 0; t < positions; ++t)
        for (int k = 0; k < 3; ++k) {
            const int source = 2 * t + k - 1;
            if (source < 0 || source >= frames)
                continue;
            for (int c = 0; c < d; ++c)
                unfolded[(size_t(t) * size_t(d) + size_t(c)) * 3 + size_t(k)]
                    = first[size_t(source) * size_t(d) + size_t(c)];
        }
    std::vector<float> x(size_t(positions) * size_t(d));
    WhisperKernels::linear(unfolded.data(), positions, m_conv2Weight, m_conv2Bias.data(), d, d * 3, x.data());
    WhisperKernels::gelu(x.data(), x.size());
    addInPlace(x.data(), m_encoderPositions.data(), x.size());
    unfolded = {};
    first = {};

    const size_t size = size_t(positions) * size_t(d);
    std::vector<float> normed(size), q(size), k(size), v(size), attended(size), projected(size),
        hidden(size_t(positions) * size_t(m_config.encoderFeedForward));
    for (const EncoderLayer &layer : m_encoderLayers) {
        WhisperKernels::layerNorm(x.data(), normed.data(), positions, d, layer.attentionNorm.gamma.data(),
                                  layer.attentionNorm.beta.data());
        applyLinear(layer.query, normed.data(), positions, q.data());
        applyLinear(layer.key, normed.data(), positions, k.data());
        applyLinear(layer.value, normed.data(), positions, v.data());
        attention(q.data(), positions, k.data(), v.data(), positions, d, m_config.encoderHeads, d, -1, attended.data(),
                  {});
        applyLinear(layer.output, attended.data(), positions, projected.data());
        addInPlace(x.data(), projected.data(), size);
        WhisperKernels::layerNorm(x.data(), normed.data(), positions, d, layer.feedForwardNorm.gamma.data(),
                                  layer.feedForwardNorm.beta.data());
        applyLinear(layer.feedForwardIn, normed.data(), positions, hidden.data());
        WhisperKernels::gelu(hidden.data(), hidden.size());
        applyLinear(layer.feedForwardOut, hidden.data(), positions, projected.data());
        addInPlace(x.data(), projected.data(), size);
    }
    WhisperKernels::layerNorm(x.data(), positions, d, m_encoderNorm.gamma.data(), m_encoderNorm.beta.data());
    return x;
}

WhisperModel::DecoderState WhisperModel::startDecoding(const std::vector<float> &encoderOutput) const
{
    const std::lock_guard turn(computeMutex());
    const int d = m_config.modelWidth, positions = m_config.audioPositions;
    DecoderState state;
    for (const DecoderLayer &layer : m_decoderLayers) {
        std::vector<float> keys(size_t(positions) * size_t(d)), values(keys.size());
        applyLinear(layer.crossKey, encoderOutput.data(), positions, keys.data());
        applyLinear(layer.crossValue, encoderOutput.data(), positions, values.data());
        state.crossKeys.push_back(std::move(keys));
        state.crossValues.push_back(std::move(values));
        state.selfKeys.emplace_back(size_t(m_config.textPositions) * size_t(d));
        state.selfValues.emplace_back(size_t(m_config.textPositions) * size_t(d));
    }
    return state;
}

std::vector<float> WhisperModel::decode(DecoderState &state, const int *tokens, int count,
                                        std::vector<std::vector<float>> *alignmentScores) const
{
    const std::lock_guard turn(computeMutex());
    const int d = m_config.modelWidth;
    const int start = state.length;
    if (count <= 0 || start + count > m_config.textPositions)
        throw WhisperError("The speech model's text context is exhausted.");
    const size_t size = size_t(count) * size_t(d);
    std::vector<float> x(size);
    for (int i = 0; i < count; ++i) {
        if (tokens[i] < 0 || tokens[i] >= m_config.vocabularySize)
            throw WhisperError("A token outside the speech model's vocabulary was decoded.");
        WhisperKernels::halfToFloat(m_tokenEmbedding + size_t(tokens[i]) * size_t(d), x.data() + size_t(i) * size_t(d),
                                    size_t(d));
        const float *position = m_decoderPositions.data() + size_t(start + i) * size_t(d);
        for (int j = 0; j < d; ++j)
            x[size_t(i) * size_t(d) + size_t(j)] += position[j];
    }
    if (alignmentScores)
        alignmentScores->assign(m_config.alignmentHeads.size(), {});
    std::vector<float> normed(size), q(size), attended(size), projected(size),
        hidden(size_t(count) * size_t(m_config.decoderFeedForward));
    for (size_t l = 0; l < m_decoderLayers.size(); ++l) {
        const DecoderLayer &layer = m_decoderLayers[l];
        float *keys = state.selfKeys[l].data(), *values = state.selfValues[l].data();
        WhisperKernels::layerNorm(x.data(), normed.data(), count, d, layer.selfAttentionNorm.gamma.data(),
                                  layer.selfAttentionNorm.beta.data());
        applyLinear(layer.query, normed.data(), count, q.data());
        applyLinear(layer.key, normed.data(), count, keys + size_t(start) * size_t(d));
        applyLinear(layer.value, normed.data(), count, values + size_t(start) * size_t(d));
        attention(q.data(), count, keys, values, start + count, d, m_config.decoderHeads, d, start, attended.data(),
                  {});
        applyLinear(layer.output, attended.data(), count, projected.data());
        addInPlace(x.data(), projected.data(), size);

        WhisperKernels::layerNorm(x.data(), normed.data(), count, d, layer.crossAttentionNorm.gamma.data(),
                                  layer.crossAttentionNorm.beta.data());
        applyLinear(layer.crossQuery, normed.data(), count, q.data());
        std::vector<std::pair<int, std::vector<float> *>> capture;
        if (alignmentScores)
            for (size_t a = 0; a < m_config.alignmentHeads.size(); ++a)
                if (m_config.alignmentHeads[a].first == int(l))
                    capture.emplace_back(m_config.alignmentHeads[a].second, &(*alignmentScores)[a]);
        attention(q.data(), count, state.crossKeys[l].data(), state.crossValues[l].data(), m_config.audioPositions, d,
                  m_config.decoderHeads, d, -1, attended.data(), capture);
        applyLinear(layer.crossOutput, attended.data(), count, projected.data());
        addInPlace(x.data(), projected.data(), size);

        WhisperKernels::layerNorm(x.data(), normed.data(), count, d, layer.feedForwardNorm.gamma.data(),
                                  layer.feedForwardNorm.beta.data());
        applyLinear(layer.feedForwardIn, normed.data(), count, hidden.data());
        WhisperKernels::gelu(hidden.data(), hidden.size());
        applyLinear(layer.feedForwardOut, hidden.data(), count, projected.data());
        addInPlace(x.data(), projected.data(), size);
    }
    state.length = start + count;
    WhisperKernels::layerNorm(x.data(), count, d, m_decoderNorm.gamma.data(), m_decoderNorm.beta.data());
    return x;
}

std::vector<float> WhisperModel::logits(const float *hidden, int rows, int outputs) const
{
    const std::lock_guard turn(computeMutex());
    if (outputs < 0 || outputs > m_config.vocabularySize)
        outputs = m_config.vocabularySize;
    std::vector<float> out(size_t(rows) * size_t(outputs));
    WhisperKernels::linear(hidden, rows, m_tokenEmbedding, nullptr, outputs, m_config.modelWidth, out.data());
    return out;
}
