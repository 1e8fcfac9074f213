#pragma once

#include "WhisperConfig.h"
#include "WhisperProfile.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class SafetensorsFile;

// The encoder–decoder network of one checkpoint. Weights stay float16 in the mapped checkpoint file; the
// model itself is immutable after loading, so recognizers running side by side can share one instance.
class WhisperModel
{
public:
    struct Linear
    {
        const uint16_t *weight = nullptr;
        std::vector<float> bias; // empty: no bias
        int outputs = 0;
        int inputs = 0;
        // The weights widened to float32 once and kept, when the memory budget allows (see keptWeights).
        mutable std::vector<float> widened;
    };
    struct Norm
    {
        std::vector<float> gamma;
        std::vector<float> beta;
    };
    struct EncoderLayer
    {
        Norm attentionNorm;
        Linear query, key, value, output;
        Norm feedForwardNorm;
        Linear feedForwardIn, feedForwardOut;
        // Query, key and value stacked into one [3·width × width] product: one BLAS call instead of three.
        std::vector<float> stackedBias;
        mutable std::vector<float> stackedWidened;
    };
    struct DecoderLayer
    {
        Norm selfAttentionNorm;
        Linear query, key, value, output;
        Norm crossAttentionNorm;
        Linear crossQuery, crossKey, crossValue, crossOutput;
        Norm feedForwardNorm;
        Linear feedForwardIn, feedForwardOut;
    };

    // What one window's decoding keeps between steps: the self-attention cache and the cross-attention keys
    // and values of the window's audio, computed once.
    struct DecoderState
    {
        // Per layer [heads × textPositions × headSize], so a head's keys and values lie together.
        std::vector<std::vector<float>> selfKeys, selfValues;
        std::vector<std::vector<float>> crossKeys, crossValues; // per layer [heads × audioPositions × headSize]
        int length = 0;
    };

    explicit WhisperModel(const QString &modelFolder);
    ~WhisperModel();
    WhisperModel(const WhisperModel &) = delete;
    WhisperModel &operator=(const WhisperModel &) = delete;

    const WhisperConfig &config() const { return m_config; }
    const QString &folder() const { return m_folder; }

    // mel: [melCount × 3000]; result: [audioPositions × width].
    std::vector<float> encode(const float *mel) const;

    DecoderState startDecoding(const std::vector<float> &encoderOutput) const;
    // Runs `count` tokens after those already in the state, appending to its cache, and returns the final
    // hidden states [count × width]. With `alignmentScores`, also returns, per alignment head, the cross-
    // attention scores before the softmax: [count × audioPositions] each.
    std::vector<float> decode(DecoderState &state, const int *tokens, int count,
                              std::vector<std::vector<float>> *alignmentScores = nullptr) const;
    // One token after those in the state, straight to its logits over the whole vocabulary: the same values
    // as decode() then logits(), with one hand-off to the threads instead of two. The caller keeps `logits`
    // from token to token, so a step allocates nothing the size of the vocabulary.
    void decodeLogits(DecoderState &state, int token, std::vector<float> &logits) const;
    // hidden: [rows × width] → logits [rows × outputs] over the first `outputs` tokens (all when negative).
    std::vector<float> logits(const float *hidden, int rows, int outputs = -1) const;

    // The memory the next decoding step of `state` with its logits reads, block by block: every float16 weight
    // of the decoder layers, the token embedding, the state's self-attention cache as far as the step sees it,
    // and its cross-attention keys and values. For measuring what the machine allows a step.
    struct Block
    {
        const void *data = nullptr;
        size_t bytes = 0;
    };
    std::vector<Block> stepReads(const DecoderState &state) const;

    // How many bytes of widened float32 weights the models of this process keep at most together, and how
    // many this model keeps now.
    size_t keptWidenedLimit() const { return m_keepLimit * sizeof(float); }
    size_t keptWidenedBytes() const { return m_keptFloats * sizeof(float); }

private:
    Linear linear(const std::string &name, int outputs, int inputs, bool withBias) const;
    Norm norm(const std::string &name) const;
    // Many rows go through BLAS on float32 weights: the kept copy when there is one, else a copy widened for
    // this call; a few rows read the float16 weights directly.
    void applyLinear(const Linear &layer, const float *x, int rows, float *y, bool addBias = true) const;
    // x += input · layerᵀ + bias over [rows × width]; the product is timed as `op`, the addition as a residual.
    void addProjection(WhisperProfile::Op op, const Linear &layer, const float *input, int rows, float *projected,
                       float *x) const;
    // The feed-forward sublayer over [rows × width]: x += out(GELU(in(norm(x)))), in the caller's scratch.
    void feedForwardBlock(const Norm &norm, const Linear &in, const Linear &out, int rows, float *x, float *normed,
                          float *hidden, float *projected) const;
    // The embedded tokens [count × width] at the state's next positions.
    std::vector<float> embed(const DecoderState &state, const int *tokens, int count) const;
    // One token after those in the state, in a single parallel region (see the definition); with `logits`,
    // also the logits over the whole vocabulary.
    void decodeStep(DecoderState &state, float *x, float *logits) const;
    // The float32 form of the float16 matrices `parts` stacked by rows, widened into `kept` on first use while
    // the budget allows (nullptr when it does not).
    const float *keptWeights(std::vector<float> &kept, std::initializer_list<const Linear *> parts) const;

    QString m_folder;
    WhisperConfig m_config;
    std::unique_ptr<SafetensorsFile> m_file;
    Linear m_conv1, m_conv2; // [width × (input channels · 3 taps)]
    std::vector<float> m_encoderPositions; // [audioPositions × width]
    std::vector<EncoderLayer> m_encoderLayers;
    Norm m_encoderNorm;
    const uint16_t *m_tokenEmbedding = nullptr; // [vocabularySize × width], also the output projection
    std::vector<float> m_decoderPositions; // [textPositions × width]
    std::vector<DecoderLayer> m_decoderLayers;
    Norm m_decoderNorm;
    Linear m_outputProjection; // the token embedding read as [vocabularySize × width]
    size_t m_keepLimit = 0; // floats
    mutable size_t m_keptFloats = 0; // guarded by the compute turn every pass takes
};
