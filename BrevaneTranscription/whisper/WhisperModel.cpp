#include "WhisperModel.h"

#include "SafetensorsFile.h"
#include "WhisperError.h"
#include "WhisperKernels.h"
#include "WhisperLogMel.h"
#include "WhisperProfile.h"

#include "WhisperBlas.h"
#include <array>
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace {

std::vector<float> widened(const uint16_t *source, size_t count)
{
    std::vector<float> values(count);
    WhisperKernels::halfToFloat(source, values.data(), count);
    return values;
}

// One multi-head attention over queries [queryCount × width] and keys/values whose rows are `stride` floats
// apart, head h's first key `h · headOffset` floats from the start (row-major [keyCount × width]: headOffset
// = headSize, stride = width; head-major [heads × keyCount × headSize]: keyCount · headSize, headSize). With
// `causalOffset` ≥ 0, query i sees keys up to causalOffset + i. A single query (a decoding step) runs its heads in
// parallel with plain loops; many queries run head after head through multi-threaded BLAS, which must not be called
// from inside a parallel region of ours.
void attention(const float *queries, int queryCount, const float *keys, const float *values, int keyCount, int stride,
               size_t headOffset, int heads, int width, int causalOffset, float *output,
               const std::vector<std::pair<int, std::vector<float> *>> &capture)
{
    const int headSize = width / heads;
    const float scale = 1.0f / std::sqrt(float(headSize));
    if (queryCount == 1) {
        const int visible = causalOffset >= 0 ? std::min(keyCount, causalOffset + 1) : keyCount;
        if (size_t(visible) * size_t(width) > (size_t(1) << 16))
            WhisperProfile::regionOpened();
#pragma omp parallel if (size_t(visible) * size_t(width) > (size_t(1) << 16))
        {
            std::vector<float> scores(static_cast<size_t>(keyCount));
#pragma omp for schedule(static)
            for (int h = 0; h < heads; ++h) {
                const float *q = queries + size_t(h) * size_t(headSize);
                const size_t column = size_t(h) * size_t(headSize), keyColumn = size_t(h) * headOffset;
                for (int j = 0; j < visible; ++j)
                    scores[size_t(j)]
                        = scale * WhisperKernels::dot(q, keys + keyColumn + size_t(j) * size_t(stride), headSize);
                for (const auto &[head, target] : capture)
                    if (head == h)
                        target->assign(scores.begin(), scores.begin() + visible);
                WhisperKernels::softmax(scores.data(), visible);
                float *out = output + column;
                std::fill(out, out + headSize, 0.0f);
                for (int j = 0; j < visible; ++j)
                    WhisperKernels::addScaled(out, values + keyColumn + size_t(j) * size_t(stride), scores[size_t(j)],
                                              headSize);
            }
        }
        return;
    }
    std::vector<float> scores(size_t(queryCount) * size_t(keyCount));
    for (int h = 0; h < heads; ++h) {
        const size_t column = size_t(h) * size_t(headSize), keyColumn = size_t(h) * headOffset;
        WhisperProfile::regionOpened();
        WhisperBlas::functions().sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, queryCount, keyCount, headSize, scale,
                                       queries + column, width, keys + keyColumn, stride, 0.0f, scores.data(),
                                       keyCount);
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
        WhisperBlas::functions().sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, queryCount, headSize, keyCount, 1.0f,
                                       scores.data(), keyCount, values + keyColumn, stride, 0.0f, output + column,
                                       width);
    }
}

using WhisperProfile::Op;
using WhisperProfile::Scope;

// Widened weights are kept up to 4 GB and never past half the memory the system has free when the model
// loads; QUILLET_WHISPER_KEEP_MB lowers the limit (0 widens every matrix on every use, as a machine short
// of memory would).
size_t keepLimitFloats()
{
    size_t limit = size_t(4) << 30;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    size_t kilobytes = 0;
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:") {
            limit = std::min(limit, kilobytes * 1024 / 2);
            break;
        }
        meminfo.ignore(256, '\n');
    }
    if (const char *override = std::getenv("QUILLET_WHISPER_KEEP_MB"); override && *override)
        limit = std::min(limit, size_t(std::strtoull(override, nullptr, 10)) << 20);
    return limit / sizeof(float);
}

// Floats kept widened by every model of the process together, under the compute turn.
size_t keptAcrossModels = 0;

// Every pass of every model in the process takes its turn: each one already spreads over all cores, and two
// at once (the two halves of a long recording) would only fight over them, with OpenMP's spinning barriers
// making that fight far slower than taking turns.
std::mutex &computeMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Memory a thread will read first in the next phase.
struct ReadAhead
{
    const void *begin = nullptr;
    size_t bytes = 0;
};

// Rows [begin, end) of `weights` (float16, `inputs` wide) dotted with `input`, each handed to
// `store(row, value)`. A thread asks for the row two ahead while it works on this one: the processor's own
// prefetcher alone keeps too few of the memory's requests in flight for one thread to reach its share of
// the bandwidth.
template<typename Store>
void dotRows(const uint16_t *weights, int inputs, int begin, int end, const float *input, const Store &store)
{
    constexpr int kAhead = 2;
    const size_t rowBytes = size_t(inputs) * sizeof(uint16_t);
    for (int n = begin; n < end; ++n) {
        if (n + kAhead < end) {
            const char *row = reinterpret_cast<const char *>(weights + size_t(n + kAhead) * size_t(inputs));
            for (size_t offset = 0; offset < rowBytes; offset += 64)
                _mm_prefetch(row + offset, _MM_HINT_T0);
        }
        store(n, WhisperKernels::halfDot(weights + size_t(n) * size_t(inputs), input, inputs));
    }
}

// Threads of one parallel region waiting for each other between the phases of a decoding step. A phase
// lasts tens of microseconds to a millisecond, and waking a sleeping thread costs the one that wakes it
// 0.1–0.15 ms on a virtual machine (the wake crosses to the host), so a waiter spins for about that long
// first; past that (more threads than free cores, or a thread the system delays) it sleeps until the last
// thread arrives. Nothing waits between steps: the region ends with the step.
class StepBarrier
{
public:
    static constexpr size_t kReadAheadBytes = 512 << 10;

    void setCount(int count) { m_count = count; }
    // While it waits for the others, a thread asks the memory for what it reads first after the barrier (up
    // to half a megabyte, half of a core's second-level cache): the bandwidth would otherwise idle through the
    // wait, and the slowest thread, which waits least, is not held back by it.
    void wait(const std::array<ReadAhead, 3> &ahead = {})
    {
        const int generation = m_generation.load(std::memory_order_acquire);
        if (m_arrived.fetch_add(1, std::memory_order_acq_rel) == m_count - 1) {
            m_arrived.store(0, std::memory_order_relaxed);
            m_generation.store(generation + 1, std::memory_order_release);
            m_generation.notify_all();
            return;
        }
        // Plain loads of one byte a line, not prefetch hints, so the reading goes at the memory's pace rather
        // than being dropped when the processor's queue of requests is full.
        int touched = 0;
        for (const ReadAhead &range : ahead) {
            const char *line = static_cast<const char *>(range.begin);
            const char *end = line + std::min(range.bytes, kReadAheadBytes);
            while (line < end) {
                if (m_generation.load(std::memory_order_acquire) != generation)
                    return;
                for (int i = 0; i < 8 && line < end; ++i, line += 64)
                    touched += *reinterpret_cast<const volatile char *>(line);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(150);
        for (int spins = 1;; ++spins) {
            if (m_generation.load(std::memory_order_acquire) != generation)
                return;
            _mm_pause();
            if (spins % 64 == 0 && std::chrono::steady_clock::now() > deadline)
                break;
        }
        while (m_generation.load(std::memory_order_acquire) == generation)
            m_generation.wait(generation, std::memory_order_acquire);
    }

private:
    alignas(64) std::atomic<int> m_arrived { 0 };
    alignas(64) std::atomic<int> m_generation { 0 };
    int m_count = 1;
};

// The share [begin, end) of `total` items that thread `index` of `count` takes.
std::pair<int, int> shareOf(int total, int index, int count)
{
    return { int(int64_t(total) * index / count), int(int64_t(total) * (index + 1) / count) };
}

// How many pieces to cut each head's keys into so that heads × pieces spreads evenly over the threads.
int keyPieces(int heads, int threads)
{
    int best = 1;
    double bestBalance = 0;
    for (int pieces = 1; pieces <= 4; ++pieces) {
        const int tasks = heads * pieces;
        const double balance = double(tasks) / double(threads * ((tasks + threads - 1) / threads));
        if (balance > bestBalance + 1e-9) {
            best = pieces;
            bestBalance = balance;
        }
    }
    return best;
}

// The scratch copy of weights widened for one product when they are not kept.
std::vector<float> &scratchWeights()
{
    thread_local std::vector<float> scratch;
    return scratch;
}

// The float16 matrices `parts` widened to float32 into `target`, stacked by rows.
void widenStacked(std::initializer_list<const WhisperModel::Linear *> parts, std::vector<float> &target)
{
    size_t count = 0;
    for (const WhisperModel::Linear *part : parts)
        count += size_t(part->outputs) * size_t(part->inputs);
    target.resize(count);
    size_t offset = 0;
    for (const WhisperModel::Linear *part : parts) {
        const size_t size = size_t(part->outputs) * size_t(part->inputs);
        WhisperKernels::halfToFloat(part->weight, target.data() + offset, size);
        offset += size;
    }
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
    m_keepLimit = keepLimitFloats();
    m_conv1.weight = m_file->halfTensor("model.encoder.conv1.weight", { d, c.melCount, 3 });
    m_conv1.bias = widened(m_file->halfTensor("model.encoder.conv1.bias", { d }), size_t(d));
    m_conv1.outputs = d;
    m_conv1.inputs = c.melCount * 3;
    m_conv2.weight = m_file->halfTensor("model.encoder.conv2.weight", { d, d, 3 });
    m_conv2.bias = widened(m_file->halfTensor("model.encoder.conv2.bias", { d }), size_t(d));
    m_conv2.outputs = d;
    m_conv2.inputs = d * 3;
    m_encoderPositions = widened(m_file->halfTensor("model.encoder.embed_positions.weight", { c.audioPositions, d }),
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
        layer.stackedBias.assign(size_t(3) * size_t(d), 0.0f);
        std::copy(layer.query.bias.begin(), layer.query.bias.end(), layer.stackedBias.begin());
        std::copy(layer.value.bias.begin(), layer.value.bias.end(), layer.stackedBias.begin() + 2 * d);
        m_encoderLayers.push_back(std::move(layer));
    }
    m_encoderNorm = norm("model.encoder.layer_norm");
    m_tokenEmbedding = m_file->halfTensor("model.decoder.embed_tokens.weight", { c.vocabularySize, d });
    m_outputProjection.weight = m_tokenEmbedding;
    m_outputProjection.outputs = c.vocabularySize;
    m_outputProjection.inputs = d;
    m_decoderPositions = widened(m_file->halfTensor("model.decoder.embed_positions.weight", { c.textPositions, d }),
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

WhisperModel::~WhisperModel()
{
    const std::lock_guard turn(computeMutex());
    keptAcrossModels -= m_keptFloats;
}

WhisperModel::Linear WhisperModel::linear(const std::string &name, int outputs, int inputs, bool withBias) const
{
    Linear layer;
    layer.weight = m_file->halfTensor(name + ".weight", { outputs, inputs });
    if (withBias)
        layer.bias = widened(m_file->halfTensor(name + ".bias", { outputs }), size_t(outputs));
    layer.outputs = outputs;
    layer.inputs = inputs;
    return layer;
}

WhisperModel::Norm WhisperModel::norm(const std::string &name) const
{
    const int d = m_config.modelWidth;
    return { widened(m_file->halfTensor(name + ".weight", { d }), size_t(d)),
             widened(m_file->halfTensor(name + ".bias", { d }), size_t(d)) };
}

const float *WhisperModel::keptWeights(std::vector<float> &kept, std::initializer_list<const Linear *> parts) const
{
    if (!kept.empty())
        return kept.data();
    size_t count = 0;
    for (const Linear *part : parts)
        count += size_t(part->outputs) * size_t(part->inputs);
    if (keptAcrossModels + count > m_keepLimit)
        return nullptr;
    const Scope timed(Op::Widening);
    widenStacked(parts, kept);
    m_keptFloats += count;
    keptAcrossModels += count;
    return kept.data();
}

void WhisperModel::applyLinear(const Linear &layer, const float *x, int rows, float *y, bool addBias) const
{
    const float *bias = addBias && !layer.bias.empty() ? layer.bias.data() : nullptr;
    if (rows >= WhisperKernels::kBlasRowThreshold) {
        if (const float *weights = keptWeights(layer.widened, { &layer })) {
            WhisperKernels::matmulTransposed(x, rows, layer.inputs, weights, layer.outputs, y, layer.outputs);
            WhisperKernels::addBias(y, rows, layer.outputs, layer.outputs, bias);
            return;
        }
    }
    WhisperKernels::linear(x, rows, layer.weight, bias, layer.outputs, layer.inputs, y);
}

void WhisperModel::addProjection(Op op, const Linear &layer, const float *input, int rows, float *projected,
                                 float *x) const
{
    {
        const Scope timed(op);
        applyLinear(layer, input, rows, projected, false);
    }
    const Scope timed(Op::Residual);
    WhisperKernels::addResidual(x, projected, layer.bias.data(), rows, m_config.modelWidth);
}

void WhisperModel::feedForwardBlock(const Norm &norm, const Linear &in, const Linear &out, int rows, float *x,
                                    float *normed, float *hidden, float *projected) const
{
    {
        const Scope timed(Op::Norm);
        WhisperKernels::layerNorm(x, normed, rows, m_config.modelWidth, norm.gamma.data(), norm.beta.data());
    }
    {
        const Scope timed(Op::FeedForward);
        applyLinear(in, normed, rows, hidden, false);
    }
    {
        const Scope timed(Op::Activation);
        WhisperKernels::addBiasGelu(hidden, rows, in.outputs, in.bias.data());
    }
    addProjection(Op::FeedForward, out, hidden, rows, projected, x);
}

std::vector<float> WhisperModel::encode(const float *mel) const
{
    const std::lock_guard turn(computeMutex());
    const int d = m_config.modelWidth, mels = m_config.melCount, frames = WhisperLogMel::kWindowFrames;
    const int positions = m_config.audioPositions;
    WhisperProfile::counted(WhisperProfile::Count::Window);
    std::vector<float> x(size_t(positions) * size_t(d));
    {
        const Scope timed(Op::Convolution);
        // Both convolutions (kernel 3, padding 1) become matrix products over unfolded inputs whose column order
        // (input channel, tap) matches the stored weights [out, in, 3].
        std::vector<float> unfolded(size_t(frames) * size_t(mels) * 3);
        WhisperProfile::regionOpened();
#pragma omp parallel for schedule(static)
        for (int t = 0; t < frames; ++t)
            for (int c = 0; c < mels; ++c)
                for (int k = 0; k < 3; ++k) {
                    const int source = t + k - 1;
                    unfolded[(size_t(t) * size_t(mels) + size_t(c)) * 3 + size_t(k)]
                        = source >= 0 && source < frames ? mel[size_t(c) * size_t(frames) + size_t(source)] : 0.0f;
                }
        std::vector<float> first(size_t(frames) * size_t(d));
        applyLinear(m_conv1, unfolded.data(), frames, first.data(), false);
        WhisperKernels::addBiasGelu(first.data(), frames, d, m_conv1.bias.data());
        unfolded.assign(size_t(positions) * size_t(d) * 3, 0.0f);
        WhisperProfile::regionOpened();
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
        applyLinear(m_conv2, unfolded.data(), positions, x.data(), false);
        WhisperKernels::addBiasGelu(x.data(), positions, d, m_conv2.bias.data());
        WhisperKernels::addResidual(x.data(), m_encoderPositions.data(), nullptr, positions, d);
    }

    const size_t size = size_t(positions) * size_t(d);
    const int heads = m_config.encoderHeads;
    std::vector<float> normed(size), qkv(3 * size), attended(size), projected(size),
        hidden(size_t(positions) * size_t(m_config.encoderFeedForward));
    for (const EncoderLayer &layer : m_encoderLayers) {
        {
            const Scope timed(Op::Norm);
            WhisperKernels::layerNorm(x.data(), normed.data(), positions, d, layer.attentionNorm.gamma.data(),
                                      layer.attentionNorm.beta.data());
        }
        {
            const float *stacked = keptWeights(layer.stackedWidened, { &layer.query, &layer.key, &layer.value });
            if (!stacked) {
                const Scope timed(Op::Widening);
                std::vector<float> &scratch = scratchWeights();
                widenStacked({ &layer.query, &layer.key, &layer.value }, scratch);
                stacked = scratch.data();
            }
            const Scope timed(Op::Projection);
            WhisperKernels::matmulTransposed(normed.data(), positions, d, stacked, 3 * d, qkv.data(), 3 * d);
            WhisperKernels::addBias(qkv.data(), positions, 3 * d, 3 * d, layer.stackedBias.data());
        }
        {
            const Scope timed(Op::Attention);
            WhisperKernels::tiledAttention(qkv.data(), qkv.data() + d, qkv.data() + 2 * d, 3 * d, positions, heads,
                                           d / heads, attended.data(), d);
        }
        addProjection(Op::Projection, layer.output, attended.data(), positions, projected.data(), x.data());
        feedForwardBlock(layer.feedForwardNorm, layer.feedForwardIn, layer.feedForwardOut, positions, x.data(),
                         normed.data(), hidden.data(), projected.data());
    }
    const Scope timed(Op::Norm);
    WhisperKernels::layerNorm(x.data(), positions, d, m_encoderNorm.gamma.data(), m_encoderNorm.beta.data());
    return x;
}

WhisperModel::DecoderState WhisperModel::startDecoding(const std::vector<float> &encoderOutput) const
{
    const std::lock_guard turn(computeMutex());
    const int d = m_config.modelWidth, positions = m_config.audioPositions;
    const int heads = m_config.decoderHeads, headSize = d / heads;
    DecoderState state;
    std::vector<float> rows(size_t(positions) * size_t(d));
    // Head-major, so that a decoding step streams each head's keys and values from one contiguous block.
    const auto headMajor = [&] {
        std::vector<float> blocks(rows.size());
        WhisperProfile::regionOpened();
#pragma omp parallel for schedule(static)
        for (int h = 0; h < heads; ++h)
            for (int j = 0; j < positions; ++j)
                std::copy_n(rows.data() + size_t(j) * size_t(d) + size_t(h) * size_t(headSize), headSize,
                            blocks.data() + (size_t(h) * size_t(positions) + size_t(j)) * size_t(headSize));
        return blocks;
    };
    for (const DecoderLayer &layer : m_decoderLayers) {
        applyLinear(layer.crossKey, encoderOutput.data(), positions, rows.data());
        state.crossKeys.push_back(headMajor());
        applyLinear(layer.crossValue, encoderOutput.data(), positions, rows.data());
        state.crossValues.push_back(headMajor());
        state.selfKeys.emplace_back(size_t(m_config.textPositions) * size_t(d));
        state.selfValues.emplace_back(size_t(m_config.textPositions) * size_t(d));
    }
    return state;
}

std::vector<float> WhisperModel::embed(const DecoderState &state, const int *tokens, int count) const
{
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
    WhisperProfile::counted(count == 1 ? WhisperProfile::Count::Token : WhisperProfile::Count::Pass);
    return x;
}

std::vector<float> WhisperModel::decode(DecoderState &state, const int *tokens, int count,
                                        std::vector<std::vector<float>> *alignmentScores) const
{
    const std::lock_guard turn(computeMutex());
    const int d = m_config.modelWidth;
    const int start = state.length;
    std::vector<float> x = embed(state, tokens, count);
    if (count == 1 && !alignmentScores) {
        decodeStep(state, x.data(), nullptr);
        return x;
    }
    const size_t size = x.size();
    if (alignmentScores)
        alignmentScores->assign(m_config.alignmentHeads.size(), {});
    std::vector<float> normed(size), q(size), k(size), v(size), attended(size), projected(size),
        hidden(size_t(count) * size_t(m_config.decoderFeedForward));
    const int headSize = d / m_config.decoderHeads;
    const size_t headOffset = size_t(m_config.textPositions) * size_t(headSize);
    // The new positions' keys and values, row-major, into the head-major cache.
    const auto cache = [&](const std::vector<float> &rows, float *target) {
        for (int i = 0; i < count; ++i)
            for (int h = 0; h < m_config.decoderHeads; ++h)
                std::copy_n(rows.data() + size_t(i) * size_t(d) + size_t(h) * size_t(headSize), headSize,
                            target + size_t(h) * headOffset + size_t(start + i) * size_t(headSize));
    };
    for (size_t l = 0; l < m_decoderLayers.size(); ++l) {
        const DecoderLayer &layer = m_decoderLayers[l];
        float *keys = state.selfKeys[l].data(), *values = state.selfValues[l].data();
        {
            const Scope timed(Op::Norm);
            WhisperKernels::layerNorm(x.data(), normed.data(), count, d, layer.selfAttentionNorm.gamma.data(),
                                      layer.selfAttentionNorm.beta.data());
        }
        {
            const Scope timed(Op::Projection);
            applyLinear(layer.query, normed.data(), count, q.data());
            applyLinear(layer.key, normed.data(), count, k.data());
            applyLinear(layer.value, normed.data(), count, v.data());
            cache(k, keys);
            cache(v, values);
        }
        {
            const Scope timed(Op::Attention);
            attention(q.data(), count, keys, values, start + count, headSize, headOffset, m_config.decoderHeads, d,
                      start, attended.data(), {});
        }
        addProjection(Op::Projection, layer.output, attended.data(), count, projected.data(), x.data());
        {
            const Scope timed(Op::Norm);
            WhisperKernels::layerNorm(x.data(), normed.data(), count, d, layer.crossAttentionNorm.gamma.data(),
                                      layer.crossAttentionNorm.beta.data());
        }
        {
            const Scope timed(Op::Projection);
            applyLinear(layer.crossQuery, normed.data(), count, q.data());
        }
        std::vector<std::pair<int, std::vector<float> *>> capture;
        if (alignmentScores)
            for (size_t a = 0; a < m_config.alignmentHeads.size(); ++a)
                if (m_config.alignmentHeads[a].first == int(l))
                    capture.emplace_back(m_config.alignmentHeads[a].second, &(*alignmentScores)[a]);
        {
            const Scope timed(Op::Attention);
            attention(q.data(), count, state.crossKeys[l].data(), state.crossValues[l].data(), m_config.audioPositions,
                      d / m_config.decoderHeads, size_t(m_config.audioPositions) * size_t(d / m_config.decoderHeads),
                      m_config.decoderHeads, d, -1, attended.data(), capture);
        }
        addProjection(Op::Projection, layer.crossOutput, attended.data(), count, projected.data(), x.data());
        feedForwardBlock(layer.feedForwardNorm, layer.feedForwardIn, layer.feedForwardOut, count, x.data(),
                         normed.data(), hidden.data(), projected.data());
    }
    state.length = start + count;
    const Scope timed(Op::Norm);
    WhisperKernels::layerNorm(x.data(), count, d, m_decoderNorm.gamma.data(), m_decoderNorm.beta.data());
    return x;
}

// A decoding step moves about 0.4 GB (every decoder weight once, the cross-attention keys and values of the
// window, and with the logits the whole token embedding) and does little arithmetic on it, so it runs at the
// speed of memory only if the threads never stop and each reads long runs: the whole step is one parallel
// region, each matrix–vector product gives every thread a fixed contiguous share of its outputs, each thread
// adds the bias and residual of the outputs it owns, and the threads meet at a spinning barrier between
// dependent phases instead of a new region per operation. Every thread computes the small LayerNorms itself
// rather than waiting for one to do it. For a given number of threads every value is computed in one fixed
// order, so results repeat exactly.
void WhisperModel::decodeStep(DecoderState &state, float *x, float *logits) const
{
    const int d = m_config.modelWidth, heads = m_config.decoderHeads, headSize = d / heads;
    const size_t headOffset = size_t(m_config.textPositions) * size_t(headSize); // between heads in the self cache
    const int feedForward = m_config.decoderFeedForward, positions = m_config.audioPositions;
    const int start = state.length, visible = start + 1;
    const float scoreScale = 1.0f / std::sqrt(float(headSize));
    const int pieces = keyPieces(heads, omp_get_max_threads());
    // Per (head, piece) of the cross-attention: the running maximum, the sum, and headSize weighted values.
    const int partialSize = headSize + 2;
    std::vector<float> q(static_cast<size_t>(d)), attended(static_cast<size_t>(d)),
        hidden(static_cast<size_t>(feedForward)), partials(size_t(heads) * size_t(pieces) * size_t(partialSize));
    StepBarrier barrier;
    // Phase p claims from counters[p % 3]; the counter of phase p + 2 is cleared during phase p, when no
    // thread can still be using it.
    std::array<std::atomic<int>, 3> counters {};
    WhisperProfile::regionOpened();
#pragma omp parallel
    {
        const int thread = omp_get_thread_num(), threads = omp_get_num_threads();
#pragma omp single
        barrier.setCount(threads);
        const bool timing = thread == 0 && WhisperProfile::enabled();
        int phase = 0; // advances at every barrier, in step on every thread
        auto phaseStart = std::chrono::steady_clock::now();
        const auto timedLocal = [&](Op op) {
            if (timing) {
                const auto now = std::chrono::steady_clock::now();
                WhisperProfile::detail::record(op, std::chrono::duration<double>(now - phaseStart).count());
                phaseStart = now;
            }
        };
        // Thread 0's view of a phase, its barrier included, is the phase's wall time.
        const auto phaseEnd = [&](Op op, const std::array<ReadAhead, 3> &ahead = {}) {
            barrier.wait(ahead);
            ++phase;
            timedLocal(op);
        };
        const auto claim = [&](int total, int chunk, const auto &body) {
            std::atomic<int> &next = counters[size_t(phase % 3)];
            if (thread == 0)
                counters[size_t((phase + 2) % 3)].store(0, std::memory_order_relaxed);
            for (;;) {
                const int begin = next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= total)
                    break;
                body(begin, std::min(total, begin + chunk));
            }
        };
        // Claims that shrink as the rows run out, a sixteenth of what is left (with eight threads) but at least
        // `smallest` and at most `largest`: long runs while much is left, a fine tail.
        const auto claimShrinking = [&](int total, int smallest, int largest, const auto &body) {
            std::atomic<int> &next = counters[size_t(phase % 3)];
            if (thread == 0)
                counters[size_t((phase + 2) % 3)].store(0, std::memory_order_relaxed);
            int begin = next.load(std::memory_order_relaxed);
            while (begin < total) {
                const int chunk = std::clamp((total - begin) / (2 * threads), smallest, largest);
                if (!next.compare_exchange_weak(begin, begin + chunk, std::memory_order_relaxed))
                    continue; // begin now holds the counter's value
                body(begin, std::min(total, begin + chunk));
                begin = next.load(std::memory_order_relaxed);
            }
        };
        // The outputs of one product over the threads. Each takes a fixed contiguous share first, read as one
        // long run that the processor's prefetchers follow (claims of a few rows from a common counter read a
        // third slower): seven eighths of the product, at most 4 MB a thread. The rest is claimed in shrinking
        // chunks of 1 MB down to 8 KB, so the threads finish together even when some run slower than others
        // (virtual processors sharing a core: with fixed shares only, the others waited 0.6 ms a step for them
        // at the end of the vocabulary). Against shares of at most 1 MB and fixed claims of 256 KB, the
        // vocabulary's product went from about 0.96 to 0.87–0.92 ms.
        const auto fixedRows = [&](int total, int inputs) {
            const int rowBytes = inputs * int(sizeof(uint16_t));
            return std::min(total - total / 8, threads * std::max(1, (4 << 20) / rowBytes));
        };
        const auto split = [&](int total, int inputs, const auto &body) {
            const int rowBytes = inputs * int(sizeof(uint16_t));
            const int fixed = fixedRows(total, inputs);
            const auto [begin, end] = shareOf(fixed, thread, threads);
            if (begin < end)
                body(begin, end);
            claimShrinking(total - fixed, std::max(1, 8192 / rowBytes), std::max(1, (1 << 20) / rowBytes),
                           [&](int first, int last) { body(fixed + first, fixed + last); });
        };
        // The weights this thread reads first in a product over the rows of `parts`, stacked.
        const auto aheadOf = [&](std::initializer_list<const Linear *> parts) {
            std::array<ReadAhead, 3> ahead {};
            const Linear &first = **parts.begin();
            const auto [begin, end]
                = shareOf(fixedRows(first.outputs * int(parts.size()), first.inputs), thread, threads);
            size_t used = 0;
            int offset = 0;
            for (const Linear *part : parts) {
                const int from = std::max(begin, offset), to = std::min(end, offset + part->outputs);
                if (from < to)
                    ahead[used++] = { part->weight + size_t(from - offset) * size_t(part->inputs),
                                      size_t(to - from) * size_t(part->inputs) * sizeof(uint16_t) };
                offset += part->outputs;
            }
            return ahead;
        };
        std::vector<float> normed(static_cast<size_t>(d)), scores(static_cast<size_t>(std::max(visible, positions)));
        const auto project
            = [&](const Linear &linear, const float *input, float *output, const float *bias, bool withGelu) {
                  split(linear.outputs, linear.inputs, [&](int begin, int end) {
                      dotRows(linear.weight, linear.inputs, begin, end, input,
                              [&](int n, float value) { output[n] = value + (bias ? bias[n] : 0.0f); });
                      if (withGelu)
                          WhisperKernels::addBiasGelu(output + begin, 1, end - begin, nullptr);
                  });
              };
        // x[n] += W[n]·input + bias[n] over the outputs this thread takes.
        const auto projectIntoResidual = [&](const Linear &linear, const float *input) {
            split(linear.outputs, linear.inputs, [&](int begin, int end) {
                dotRows(linear.weight, linear.inputs, begin, end, input,
                        [&](int n, float value) { x[n] += value + linear.bias[size_t(n)]; });
            });
        };
        for (size_t l = 0; l < m_decoderLayers.size(); ++l) {
            const DecoderLayer &layer = m_decoderLayers[l];
            float *keys = state.selfKeys[l].data(), *values = state.selfValues[l].data();
            WhisperKernels::layerNormRow(x, normed.data(), d, layer.selfAttentionNorm.gamma.data(),
                                         layer.selfAttentionNorm.beta.data());
            timedLocal(Op::Norm);
            // Query, key and value as one list of 3·width outputs.
            split(3 * d, d, [&](int begin, int end) {
                // The query into q, the key and value into this position of each head's cache.
                const std::array<std::pair<const Linear *, float *>, 3> parts {
                    std::pair { &layer.query, q.data() },
                    std::pair { &layer.key, keys + size_t(start) * size_t(headSize) },
                    std::pair { &layer.value, values + size_t(start) * size_t(headSize) },
                };
                for (int p = 0; p < 3; ++p) {
                    const int from = std::max(begin, p * d) - p * d, to = std::min(end, (p + 1) * d) - p * d;
                    const auto [linear, target] = parts[size_t(p)];
                    const size_t headStride = p == 0 ? size_t(headSize) : headOffset;
                    if (from < to)
                        dotRows(linear->weight, d, from, to, normed.data(), [&](int n, float value) {
                            target[size_t(n / headSize) * headStride + size_t(n % headSize)]
                                = value + (linear->bias.empty() ? 0.0f : linear->bias[size_t(n)]);
                        });
                }
            });
            // Self-attention reads little, so the waits on either side of it read ahead for the two products
            // after it.
            phaseEnd(Op::Projection, aheadOf({ &layer.output }));
            claim(heads, 1, [&](int h, int) {
                const size_t column = size_t(h) * size_t(headSize);
                WhisperKernels::scaledDots(q.data() + column, keys + size_t(h) * headOffset, size_t(headSize), visible,
                                           headSize, scoreScale, scores.data());
                WhisperKernels::softmax(scores.data(), visible);
                WhisperKernels::weightedSum(scores.data(), values + size_t(h) * headOffset, size_t(headSize), visible,
                                            headSize, attended.data() + column);
            });
            phaseEnd(Op::Attention, { aheadOf({ &layer.output })[0], aheadOf({ &layer.crossQuery })[0] });
            projectIntoResidual(layer.output, attended.data());
            phaseEnd(Op::Projection, aheadOf({ &layer.crossQuery }));

            WhisperKernels::layerNormRow(x, normed.data(), d, layer.crossAttentionNorm.gamma.data(),
                                         layer.crossAttentionNorm.beta.data());
            timedLocal(Op::Norm);
            project(layer.crossQuery, normed.data(), q.data(), layer.crossQuery.bias.data(), false);
            {
                const float *crossKeys = state.crossKeys[l].data(), *crossValues = state.crossValues[l].data();
                // A (head, piece) task's keys and values start at `block` and span `length` floats each.
                const auto crossBlock = [&](int task) {
                    const int h = task / pieces;
                    const auto [first, last] = shareOf(positions, task % pieces, pieces);
                    return std::pair { (size_t(h) * size_t(positions) + size_t(first)) * size_t(headSize),
                                       size_t(last - first) * size_t(headSize) };
                };
                // Thread t takes task t first, so it knows what to read ahead; the rest are claimed.
                const int tasks = heads * pieces, fixedTasks = std::min(tasks, threads);
                std::array<ReadAhead, 3> ahead {};
                if (thread < fixedTasks) {
                    const auto [block, length] = crossBlock(thread);
                    ahead = { ReadAhead { crossKeys + block, length * sizeof(float) },
                              ReadAhead { crossValues + block, length * sizeof(float) } };
                }
                phaseEnd(Op::Projection, ahead);
                const auto attendPiece = [&](int task) {
                    const int h = task / pieces;
                    const auto [block, length] = crossBlock(task);
                    const int keyCount = int(length / size_t(headSize));
                    float *partial = partials.data() + size_t(task) * size_t(partialSize);
                    WhisperKernels::scaledDots(q.data() + size_t(h) * size_t(headSize), crossKeys + block,
                                               size_t(headSize), keyCount, headSize, scoreScale, scores.data());
                    const float top = WhisperKernels::maximum(scores.data(), keyCount);
                    partial[0] = top;
                    partial[1] = WhisperKernels::expShifted(scores.data(), keyCount, top);
                    WhisperKernels::weightedSum(scores.data(), crossValues + block, size_t(headSize), keyCount,
                                                headSize, partial + 2);
                };
                if (thread < fixedTasks)
                    attendPiece(thread);
                claim(tasks - fixedTasks, 1, [&](int task, int) { attendPiece(fixedTasks + task); });
            }
            phaseEnd(Op::Attention, aheadOf({ &layer.crossOutput }));
            // Every thread merges the pieces of every head itself: cheaper than a barrier.
            for (int h = 0; h < heads; ++h) {
                const float *first = partials.data() + size_t(h) * size_t(pieces) * size_t(partialSize);
                float top = first[0];
                for (int p = 1; p < pieces; ++p)
                    top = std::max(top, first[size_t(p) * size_t(partialSize)]);
                float *out = normed.data() + size_t(h) * size_t(headSize); // normed is free until the next norm
                std::fill(out, out + headSize, 0.0f);
                float sum = 0;
                for (int p = 0; p < pieces; ++p) {
                    const float *partial = first + size_t(p) * size_t(partialSize);
                    const float weight = std::exp(partial[0] - top);
                    sum += partial[1] * weight;
                    WhisperKernels::addScaled(out, partial + 2, weight, headSize);
                }
                const float inverse = 1.0f / sum;
                for (int i = 0; i < headSize; ++i)
                    out[i] *= inverse;
            }
            timedLocal(Op::Attention);
            projectIntoResidual(layer.crossOutput, normed.data());
            phaseEnd(Op::Projection, aheadOf({ &layer.feedForwardIn }));

            WhisperKernels::layerNormRow(x, normed.data(), d, layer.feedForwardNorm.gamma.data(),
                                         layer.feedForwardNorm.beta.data());
            timedLocal(Op::Norm);
            project(layer.feedForwardIn, normed.data(), hidden.data(), layer.feedForwardIn.bias.data(), true);
            phaseEnd(Op::FeedForward, aheadOf({ &layer.feedForwardOut }));
            projectIntoResidual(layer.feedForwardOut, hidden.data());
            if (l + 1 < m_decoderLayers.size()) {
                const DecoderLayer &next = m_decoderLayers[l + 1];
                phaseEnd(Op::FeedForward, aheadOf({ &next.query, &next.key, &next.value }));
            } else {
                phaseEnd(Op::FeedForward, logits ? aheadOf({ &m_outputProjection }) : std::array<ReadAhead, 3> {});
            }
        }
        if (logits) {
            // The final norm in every thread, then the vocabulary in the same region: one hand-off per token.
            WhisperKernels::layerNormRow(x, normed.data(), d, m_decoderNorm.gamma.data(), m_decoderNorm.beta.data());
            timedLocal(Op::Norm);
            split(m_config.vocabularySize, d, [&](int begin, int end) {
                dotRows(m_tokenEmbedding, d, begin, end, normed.data(), [&](int n, float value) { logits[n] = value; });
            });
            // The next token starts with the first layer's query, key and value.
            const DecoderLayer &first = m_decoderLayers.front();
            barrier.wait(aheadOf({ &first.query, &first.key, &first.value }));
            timedLocal(Op::Logits);
        }
    }
    state.length = start + 1;
    if (logits)
        return; // the hidden state is not asked for; its norm went into the logits
    const Scope timed(Op::Norm);
    WhisperKernels::layerNorm(x, 1, d, m_decoderNorm.gamma.data(), m_decoderNorm.beta.data());
}

void WhisperModel::decodeLogits(DecoderState &state, int token, std::vector<float> &logits) const
{
    const std::lock_guard turn(computeMutex());
    std::vector<float> x = embed(state, &token, 1);
    logits.resize(static_cast<size_t>(m_config.vocabularySize));
    decodeStep(state, x.data(), logits.data());
}

std::vector<WhisperModel::Block> WhisperModel::stepReads(const DecoderState &state) const
{
    std::vector<Block> blocks;
    const auto add = [&](const Linear &linear) {
        blocks.push_back({ linear.weight, size_t(linear.outputs) * size_t(linear.inputs) * sizeof(uint16_t) });
    };
    for (size_t l = 0; l < m_decoderLayers.size(); ++l) {
        const DecoderLayer &layer = m_decoderLayers[l];
        for (const Linear *linear : { &layer.query, &layer.key, &layer.value, &layer.output, &layer.crossQuery })
            add(*linear);
        if (l < state.selfKeys.size()) {
            // Each head's cached keys and values up to and with the position the step adds.
            const int headSize = m_config.modelWidth / m_config.decoderHeads;
            const size_t headOffset = size_t(m_config.textPositions) * size_t(headSize);
            const size_t used = size_t(std::min(state.length + 1, m_config.textPositions)) * size_t(headSize);
            for (int h = 0; h < m_config.decoderHeads; ++h)
                for (const float *cache : { state.selfKeys[l].data(), state.selfValues[l].data() })
                    blocks.push_back({ cache + size_t(h) * headOffset, used * sizeof(float) });
        }
        if (l < state.crossKeys.size()) {
            blocks.push_back({ state.crossKeys[l].data(), state.crossKeys[l].size() * sizeof(float) });
            blocks.push_back({ state.crossValues[l].data(), state.crossValues[l].size() * sizeof(float) });
        }
        for (const Linear *linear : { &layer.crossOutput, &layer.feedForwardIn, &layer.feedForwardOut })
            add(*linear);
    }
    add(m_outputProjection);
    return blocks;
}

std::vector<float> WhisperModel::logits(const float *hidden, int rows, int outputs) const
{
    const std::lock_guard turn(computeMutex());
    if (outputs < 0 || outputs > m_config.vocabularySize)
        outputs = m_config.vocabularySize;
    std::vector<float> out(size_t(rows) * size_t(outputs));
    const Scope timed(Op::Logits);
    if (rows >= WhisperKernels::kBlasRowThreshold) {
        // The kept matrix covers the whole vocabulary; its first `outputs` rows are the ones asked for.
        if (const float *weights = keptWeights(m_outputProjection.widened, { &m_outputProjection })) {
            WhisperKernels::matmulTransposed(hidden, rows, m_config.modelWidth, weights, outputs, out.data(), outputs);
            return out;
        }
    }
    WhisperKernels::linear(hidden, rows, m_tokenEmbedding, nullptr, outputs, m_config.modelWidth, out.data());
    return out;
}
