/*
 * Turns a public transcription request into a run of the engine and the engine's result back into
 * Qt types. The constructor obtains a model, shared with other recognizers of the same folder, and
 * wraps it in a transcriber of its own. Each transcribe() call sets up the threads, translates the
 * options, runs the transcriber and copies its segments over. Progress and the context limit are
 * read straight from the transcriber.
 */
#include "WhisperRecognizer.h"

#include "WhisperError.h"
#include "WhisperModel.h"
#include "WhisperThreads.h"
#include "WhisperTranscriber.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

namespace {

// Recognizers of one model folder share one model: the weights it keeps widened (gigabytes) are kept once,
// and its passes take turns anyway.
std::shared_ptr<const WhisperModel> sharedModel(const QString &folder)
{
    static std::mutex mutex;
    // Weak pointers let a model be freed with its last recognizer; the entry left behind expires
    // and the next request for that folder loads again.
    static std::map<QString, std::weak_ptr<const WhisperModel>> models;
    // Held through loading as well, so two threads asking for one folder cannot both load it.
    // Requests for other folders wait too.
    const std::lock_guard lock(mutex);
    if (std::shared_ptr<const WhisperModel> model = models[folder].lock())
        return model;
    auto model = std::make_shared<const WhisperModel>(folder);
    models[folder] = model;
    return model;
}

} // namespace

WhisperRecognizer::WhisperRecognizer(const QString &modelFolder, int threadCount)
    : m_transcriber(std::make_unique<WhisperTranscriber>(sharedModel(modelFolder)))
    , m_threadCount(threadCount)
{ }

// Defined here because deleting the transcriber through its unique_ptr needs the complete type.
WhisperRecognizer::~WhisperRecognizer() = default;

WhisperDecodingOptions WhisperRecognizer::engineOptions(const DecodingOptions &options)
{
    WhisperDecodingOptions engine;
    // A language given explicitly wins over detection; with neither, English is assumed.
    engine.language = options.language ? options.language->toStdString() : options.detectLanguage ? "" : "en";
    engine.translate = options.task == DecodingOptions::Task::Translate;
    engine.temperatures.clear();
    // One attempt more than the fallback count: temperature 0, increment 0.2 and count 5 give six
    // values, 0 to 1.0. A negative count still leaves the first.
    for (int step = 0; step <= std::max(0, options.temperatureFallbackCount); ++step)
        engine.temperatures.push_back(
            double(options.temperature + float(step) * options.temperatureIncrementOnFallback));
    engine.sampleLength = options.sampleLength;
    engine.topK = options.topK;
    engine.suppressBlank = options.suppressBlank;
    // No list suppresses nothing at all; -1 in a list stands for the model's own list.
    engine.suppressTokens = false;
    // For example, the list {-1, 50} turns on the model's list and adds token 50; an empty list
    // acts like none.
    if (options.suppressTokens) {
        for (const int token : *options.suppressTokens) {
            if (token == -1)
                engine.suppressTokens = true;
            else
                engine.extraSuppressedTokens.push_back(token);
        }
    }
    // Cleared first, so that an unset option means no limit and not the default of the engine's
    // struct.
    engine.maxInitialTimestamp.reset();
    if (options.maxInitialTimestamp)
        engine.maxInitialTimestamp = double(*options.maxInitialTimestamp);
    engine.withoutTimestamps = options.withoutTimestamps;
    engine.wordTimestamps = options.wordTimestamps;
    const auto widen = [](const std::optional<float> &value) {
        return value ? std::optional<double>(double(*value)) : std::nullopt;
    };
    engine.compressionRatioThreshold = widen(options.compressionRatioThreshold);
    engine.logProbabilityThreshold = widen(options.logProbabilityThreshold);
    engine.firstTokenLogProbabilityThreshold = widen(options.firstTokenLogProbabilityThreshold);
    engine.noSpeechThreshold = widen(options.noSpeechThreshold);
    engine.skipSpecialTokens = options.skipSpecialTokens;
    // Zero or a negative value keeps the engine's own minimum.
    if (options.windowClipTimeSeconds > 0)
        engine.minimumLastWindowSeconds = double(options.windowClipTimeSeconds);
    return engine;
}

QList<RecognitionResult> WhisperRecognizer::transcribe(std::span<const float> samples, const DecodingOptions &options,
                                                       const WindowCallback &shouldContinue)
{
    // Applied at every call, because the thread setting is not held by the transcriber; a count of
    // zero or less follows the free processors.
    if (m_threadCount > 0)
        WhisperThreads::useFixed(m_threadCount);
    else
        WhisperThreads::followFreeProcessors(1);
    WhisperTranscription transcription;
    try {
        transcription
            = m_transcriber->transcribe(samples.data(), samples.size(), engineOptions(options),
                                        [&shouldContinue](double) { return !shouldContinue || shouldContinue(); });
    } catch (const std::bad_alloc &) {
        // Callers thus see running out of memory as a WhisperError; other exceptions pass through
        // unchanged.
        throw WhisperError("The speech recognizer ran out of memory.");
    }
    RecognitionResult result;
    result.text = QString::fromStdString(transcription.text);
    result.language = QString::fromStdString(transcription.language);
    for (const WhisperTranscription::Segment &segment : transcription.segments) {
        // Segments the engine emptied (no duration or no text) carry nothing a transcript could show.
        if (segment.text.empty() && segment.tokens.empty())
            continue;
        RecognizedSegment recognized;
        recognized.start = float(segment.start);
        recognized.end = float(segment.end);
        recognized.text = QString::fromStdString(segment.text);
        // The engine's own id is kept, so skipped segments can leave gaps in the numbering.
        recognized.id = segment.id;
        recognized.seek = segment.seek;
        recognized.tokens = QList<int>(segment.tokens.begin(), segment.tokens.end());
        recognized.temperature = float(segment.temperature);
        recognized.averageLogProbability = float(segment.averageLogProbability);
        recognized.compressionRatio = float(segment.compressionRatio);
        recognized.noSpeechProbability = float(segment.noSpeechProbability);
        // Without word timestamps the field keeps its initial state; with them it is assigned even
        // when the segment has no words.
        if (options.wordTimestamps) {
            QList<RecognizedWord> words;
            for (const WhisperTranscription::Word &word : segment.words)
                words.append({ QString::fromStdString(word.word), float(word.start), float(word.end),
                               QList<int>(word.tokens.begin(), word.tokens.end()), float(word.probability) });
            recognized.words = words;
        }
        result.segments.append(recognized);
    }
    // Always exactly one result, even when no segment remains.
    return { result };
}

double WhisperRecognizer::progressFraction() const
{
    return m_transcriber->progress();
}

int WhisperRecognizer::maximumTokenContext() const
{
    // Half of the decoder's positions, rounded down: 448 give 224.
    return m_transcriber->model().config().textPositions / 2;
}
