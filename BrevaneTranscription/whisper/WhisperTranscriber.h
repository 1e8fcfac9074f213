#pragma once

#include "WhisperDecodingOptions.h"
#include "WhisperLogMel.h"
#include "WhisperModel.h"
#include "WhisperTokenizer.h"
#include "WhisperTranscription.h"

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Runs a model over audio: 30-s windows one after another, each decoded greedily (or sampled on fallback)
// with the timestamp rules, cut into timed segments, and timed word by word. One transcriber serves one
// transcription at a time; several transcribers may share a model.
class WhisperTranscriber
{
public:
    struct Step
    {
        int token = 0;
        double logProbability = 0;
    };

    // One window's decoding.
    struct Decoding
    {
        std::vector<int> tokens; // without the final end-of-text
        std::vector<Step> steps;
        std::string text;
        std::string language;
        double sumLogProbability = 0;
        double averageLogProbability = 0;
        double noSpeechProbability = 0;
        double compressionRatio = 0;
        double temperature = 0;
        bool endedWithEndOfText = false;
    };

    explicit WhisperTranscriber(std::shared_ptr<const WhisperModel> model);

    const WhisperModel &model() const { return *m_model; }
    const WhisperTokenizer &tokenizer() const { return m_tokenizer; }

    // mel: [melCount × 3000], one window. Decodes at the first temperature of the options.
    Decoding decodeWindow(const float *mel, const WhisperDecodingOptions &options);
    // Language probabilities for a window's encoder output, most likely first.
    std::vector<std::pair<std::string, double>> detectLanguage(const std::vector<float> &encoderOutput) const;

    // The whole recording (16 kHz mono). `goOn` is asked before every window, with the fraction done so
    // far; when it answers false the transcription ends early with what it has (and `stopped` set).
    WhisperTranscription transcribe(const float *samples, size_t count, const WhisperDecodingOptions &options,
                                    const std::function<bool(double fraction)> &goOn = {});

    // Fraction of the current (or last) transcription done, readable from any thread.
    double progress() const { return m_progress.load(); }

private:
    Decoding decodeWithFallback(WhisperModel::DecoderState &state, int languageToken,
                                const WhisperDecodingOptions &options, std::mt19937_64 &generator) const;
    Decoding decodeAt(WhisperModel::DecoderState &state, int languageToken, const WhisperDecodingOptions &options,
                      double temperature, std::mt19937_64 &generator) const;
    void filterLogits(float *logits, const std::vector<int> &sampled, const WhisperDecodingOptions &options) const;
    std::vector<int> suppressedTokens() const;
    void addWordTimings(std::vector<WhisperTranscription::Segment> &segments, WhisperModel::DecoderState &state,
                        int languageToken, int frames, const WhisperDecodingOptions &options,
                        double &lastSpeechEnd) const;
    std::string segmentText(const std::vector<int> &tokens) const;

    std::shared_ptr<const WhisperModel> m_model;
    WhisperTokenizer m_tokenizer;
    WhisperLogMel m_logMel;
    std::vector<int> m_suppressed;
    std::atomic<double> m_progress { 0.0 };
};
