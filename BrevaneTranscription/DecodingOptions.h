#pragma once

#include <QList>
#include <QString>

#include <optional>

// How a recognizer decodes. The defaults are the options every run uses, for every chunk; a recognizer reads
// those it has a use for and ignores the rest.
struct DecodingOptions
{
    enum class Task { Transcribe = 1, Translate };
    enum class ChunkingStrategy { VoiceActivity = 1 };

    bool verbose = false;
    Task task = Task::Transcribe;
    std::optional<QString> language; // none: the recognizer detects it
    bool detectLanguage = true;
    float temperature = 0.0f;
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224; // tokens: the recognizer's maximum token context
    int topK = 5;
    bool usePrefillPrompt = true;
    bool skipSpecialTokens = true;
    bool withoutTimestamps = false;
    bool wordTimestamps = true;
    std::optional<float> maxInitialTimestamp;
    std::optional<int> maxWindowSeek;
    QList<float> clipTimestamps;
    float windowClipTimeSeconds = 1.0f;
    std::optional<QList<int>> promptTokens;
    std::optional<QList<int>> prefixTokens;
    bool suppressBlank = false;
    std::optional<QList<int>> suppressTokens; // none: nothing is suppressed
    std::optional<float> compressionRatioThreshold = 2.4f;
    std::optional<float> logProbabilityThreshold = -1.0f;
    std::optional<float> firstTokenLogProbabilityThreshold = -1.5f;
    std::optional<float> noSpeechThreshold = 0.6f;
    std::optional<int> concurrentWorkerCount; // none: the recognizer's default
    std::optional<ChunkingStrategy> chunkingStrategy;

    bool operator==(const DecodingOptions &) const = default;
};
