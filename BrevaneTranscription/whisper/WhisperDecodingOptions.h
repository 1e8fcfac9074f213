#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the engine decodes. The defaults are the model's classic transcription settings; the application's
// recognizer switches off the three suppression settings and lets the language be detected.
struct WhisperDecodingOptions
{
    std::string language = "en"; // empty: detected from the first 30 s
    bool translate = false;
    // Tried in order while a window's result fails the thresholds; a single 0.0 means no fallback.
    std::vector<double> temperatures = { 0.0 };
    int sampleLength = 224;
    // Sampling above temperature 0 draws from this many most likely tokens, from a generator seeded anew for
    // every transcription so that the same audio always gives the same text.
    int topK = 5;
    uint64_t seed = 0;
    bool suppressBlank = true;
    // The model's own list of non-speech tokens plus the special tokens that never belong in a transcript.
    bool suppressTokens = true;
    std::vector<int> extraSuppressedTokens;
    std::optional<double> maxInitialTimestamp = 1.0;
    bool withoutTimestamps = false;
    bool wordTimestamps = true;
    std::optional<double> compressionRatioThreshold = 2.4;
    std::optional<double> logProbabilityThreshold = -1.0;
    std::optional<double> firstTokenLogProbabilityThreshold;
    std::optional<double> noSpeechThreshold = 0.6;
    // A last window holding less audio than this is not decoded: a second or less of trailing audio gives
    // the model little to hear and much room to invent text. Not set: every window is decoded.
    std::optional<double> minimumLastWindowSeconds;
    // Leave language, task and other special tokens out of segment and word texts.
    bool skipSpecialTokens = false;
    std::string prependPunctuations = "\"'\u201c\u00bf([{-";
    std::string appendPunctuations = "\"'.\u3002,\uff0c!\uff01?\uff1f:\uff1a\u201d)]}\u3001";
};
