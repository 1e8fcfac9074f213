#pragma once

#include "WhisperConfig.h"

#include <QString>

#include <cstdint>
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
        std::vector<std::vector<float>> selfKeys, selfValues;   // per layer [textPositions × width]
        std::vector<std::vector<float>> crossKeys, crossValues; // per layer [audioPositions × width]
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
    // hidden: [rows × width] → logits [rows × outputs] over the first `outputs` tokens (all when negative).
    std::vector<float> logits(const float *hidden, int rows, int outputs = -1) const;

private:
    Linear linear(const std::string &name, int outputs, int inputs, bool withBias) const;
    Norm norm(const std::string &name) const;
    void applyLinear(const Linear &layer, const float *x, int rows, float *y) const;

    QString m_folder;
    WhisperConfig m_config;
    std::unique_ptr<SafetensorsFile> m_file;
    const uint16_t *m_conv1Weight = nullptr;
    const uint16_t *m_conv2Weight = nullptr;
    std::vector<float> m_conv1Bias, m_conv2Bias;
    std::vector<float> m_encoderPositions; // [audioPositions × width]
    std::vector<EncoderLayer> m_encoderLayers;
    Norm m_encoderNorm;
    const uint16_t *m_tokenEmbedding = nullptr; // [vocabularySize × width], also the output projection
    std::vector<float> m_decoderPositions;      // [textPositions × width]
    std::vector<DecoderLayer> m_decoderLayers;
    Norm m_decoderNorm;
};
