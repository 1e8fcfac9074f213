/*
 * Turns an audio file into transcript segments with speakers: it decodes the samples, recognizes
 * speech while a second thread finds who speaks when, then joins both by time. Long recordings are
 * decoded as two overlapping chunks on two recognizers and stitched at a pause near the middle of
 * the overlap. Recognizers, and the diarizer without a fixed speaker count, are kept for later
 * runs under a state mutex held briefly; a separate mutex is held through model loads.
 * Cancellation is polled between stages and inside decoding, and leaves as TranscriptionCancelled.
 */
#include "TranscriptionEngine.h"

#include "AudioConverter.h"
#include "ClusteringSpeakerDiarizer.h"
#include "TranscriptionCancelled.h"
#include "TranscriptionEngineError.h"
#include "TranscriptionError.h"
#include "whisper/WhisperRecognizerProvider.h"

#include <BrevaneModel/GraphemeText.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

// Stands for no speaker: spanLabel returns it when no span overlaps, and smoothing treats it as a
// gap to fill. A diarizer's own labels have to differ from it.
QString TranscriptionEngine::unknownLabel()
{
    return QStringLiteral("unknown");
}

struct TranscriptionEngine::LoadedRecognizer
{
    std::unique_ptr<SpeechRecognizer> recognizer;
    // A recognizer decodes one call at a time; runs that share it take turns.
    std::timed_mutex lock;
};

namespace {

constexpr int sampleRate = AudioConverter::sampleRate;
// This and the next constant state one length, 320,000 / 16,000 = 20 s, for cutting samples and
// for merging by time; they have to change together.
constexpr qsizetype chunkOverlapSamples = 320'000; // 20 s
constexpr float chunkOverlapSeconds = 20.0f;
const QString speakerColorHex = QStringLiteral("#808080");

// Waits for a lock, giving up when the run is cancelled meanwhile.
std::unique_lock<std::timed_mutex> lockUnlessCancelled(std::timed_mutex &mutex, const CancellationToken &cancellation)
{
    // Tries for 20 ms at a time, so a cancelled wait ends soon. A free lock is taken without a
    // look at the token.
    std::unique_lock lock(mutex, std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(20)))
        throwIfCancelled(cancellation);
    return lock;
}

// Shares the two chunks' fractions between their decoding threads.
class ChunkProgressBox
{
public:
    ChunkProgressBox(qsizetype length0, qsizetype length1)
        : m_lengths { double(length0), double(length1) }
    { }

    void store(int index, double fraction)
    {
        std::lock_guard guard(m_lock);
        m_fractions[size_t(index)] = fraction;
    }

    double overall()
    {
        std::lock_guard guard(m_lock);
        const double total = m_lengths[0] + m_lengths[1];
        if (total <= 0.0)
            return 0.0;
        // Weighted by samples: chunks of 5,120,000 and 4,800,000 at 0.5 and 0.25 give 3,760,000 /
        // 9,920,000, about 0.38.
        return (m_lengths[0] * m_fractions[0] + m_lengths[1] * m_fractions[1]) / total;
    }

private:
    std::mutex m_lock;
    std::array<double, 2> m_lengths;
    std::array<double, 2> m_fractions { 0.0, 0.0 };
};

QList<RecognizedSegment> concatenatedSegments(const QList<RecognitionResult> &results)
{
    QList<RecognizedSegment> segments;
    for (const RecognitionResult &result : results)
        segments.append(result.segments);
    return segments;
}

QList<RecognizedWord> wordsOf(const QList<TranscriptionEngine::ChunkResult> &results, int index)
{
    QList<RecognizedWord> words;
    for (const TranscriptionEngine::ChunkResult &result : results) {
        if (result.index != index)
            continue;
        for (const RecognizedSegment &segment : result.segments) {
            if (segment.words)
                words.append(*segment.words);
        }
    }
    return words;
}

struct Pause
{
    float start;
    float end;
};

// Taken by value because it is sorted here. Words that touch or overlap leave no pause, and fewer
// than two words give an empty list.
QList<Pause> pauses(QList<RecognizedWord> words)
{
    std::stable_sort(words.begin(), words.end(),
                     [](const RecognizedWord &a, const RecognizedWord &b) { return a.start < b.start; });
    QList<Pause> found;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i].start > words[i - 1].end)
            found.append({ words[i - 1].end, words[i].start });
    }
    return found;
}

std::optional<float> widest(const QList<Pause> &candidates, float target, float maxShift)
{
    std::optional<Pause> best;
    float bestLength = 0.0f;
    float bestDistance = 0.0f;
    for (const Pause &pause : candidates) {
        const float length = pause.end - pause.start;
        if (!(length > 0.0f))
            continue;
        const float middle = (pause.start + pause.end) * 0.5f;
        const float distance = std::fabs(middle - target);
        if (!(distance <= maxShift))
            continue;
        if (!best || length > bestLength || (length == bestLength && distance < bestDistance)) {
            best = pause;
            bestLength = length;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    return (best->start + best->end) * 0.5f;
}

// Line breaks are not in this set, so unlike QString::trimmed() the trimming stops at them.
bool isTrimmedSpace(QChar character)
{
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

const QSet<QString> &closingCharacters()
{
    static const QSet<QString> characters {
        QStringLiteral("\""), QStringLiteral("'"),    QString(QChar(0x201D)), QString(QChar(0x2019)),
        QStringLiteral(")"),  QString(QChar(0x300D)), QString(QChar(0x300F)), QString(QChar(0xFF09)),
    };
    return characters;
}

bool isAllWhitespace(const QString &grapheme)
{
    for (const QChar character : grapheme) {
        if (!character.isSpace())
            return false;
    }
    return !grapheme.isEmpty();
}

// Stops the diarization and waits for it whenever the run leaves before taking its result.
class DiarizationChild
{
public:
    // The task holds its own shares of the diarizer and the samples, so the span it reads stays
    // valid while the thread runs.
    DiarizationChild(std::shared_ptr<const SpeakerDiarizer> diarizer, std::shared_ptr<const std::vector<float>> samples,
                     const CancellationToken &runCancellation)
        : m_cancellation(runCancellation.child())
    {
        m_result
            = std::async(std::launch::async,
                         [diarizer = std::move(diarizer), samples = std::move(samples), cancellation = m_cancellation] {
                             return diarizer->process(std::span<const float>(*samples), cancellation);
                         });
    }

    ~DiarizationChild()
    {
        // The future is no longer valid once result() has taken its value, so a normal run passes
        // straight through. Otherwise cancelling first keeps the error path from sitting through a
        // whole diarization.
        if (m_result.valid()) {
            m_cancellation.cancel();
            m_result.wait();
        }
    }

    DiarizationChild(const DiarizationChild &) = delete;
    DiarizationChild &operator=(const DiarizationChild &) = delete;

    // Waits without get(), so an error the stopped diarizer throws is dropped and the run can
    // report cancellation.
    void cancelAndWait()
    {
        m_cancellation.cancel();
        if (m_result.valid())
            m_result.wait();
    }

    // Blocks until the diarization ends and rethrows what it threw. May be called once, since
    // get() gives up the future's state.
    QList<SpeakerSpan> result() { return m_result.get(); }

private:
    CancellationToken m_cancellation;
    std::future<QList<SpeakerSpan>> m_result;
};

} // namespace

TranscriptionEngine::TranscriptionEngine()
    : TranscriptionEngine(Settings {})
{ }

// Fills in what the caller left out, so the other methods use the provider and the factory without
// a null check.
TranscriptionEngine::TranscriptionEngine(Settings settings)
    : m_settings(std::move(settings))
{
    if (!m_settings.recognizerProvider)
        m_settings.recognizerProvider = std::make_shared<WhisperRecognizerProvider>();
    if (!m_settings.diarizerFactory) {
        m_settings.diarizerFactory = [](const SpeakerDiarizerConfiguration &configuration) {
            return std::make_unique<ClusteringSpeakerDiarizer>(configuration);
        };
    }
}

TranscriptionEngine::~TranscriptionEngine() = default;

// Throws when the file is missing, a stage fails or the run is cancelled. For long recordings
// onProgress is called from two decoding threads, possibly at once, so it has to be thread-safe;
// it may also be empty.
TranscriptionPipelineResult TranscriptionEngine::transcribe(const QString &audioPath, const QUuid &recordingId,
                                                            std::optional<int> speakerCountHint,
                                                            const TranscriptionProgressCallback &onProgress,
                                                            const CancellationToken &cancellation)
{
    const auto report = [&](const TranscriptionPhase &phase) {
        if (onProgress)
            onProgress(phase);
    };

    if (!QFileInfo::exists(audioPath))
        throw TranscriptionEngineError::audioFileNotFound(audioPath);
    throwIfCancelled(cancellation);

    report(TranscriptionPhase::decodingAudio());
    const auto samples = std::make_shared<const std::vector<float>>(AudioConverter().convert(audioPath));
    throwIfCancelled(cancellation);

    std::shared_ptr<const SpeakerDiarizer> diarizer
        = diarizerManagerInstance(speakerCountHint, onProgress, cancellation);
    DiarizationChild diarization(diarizer, samples, cancellation);

    const DecodingOptions options = decodingOptions(224);
    // A recognition failure leaves through the child's destructor, which stops the diarization and waits.
    const QList<RecognizedSegment> recognized = transcribeAllSegments(*samples, options, onProgress, cancellation);

    // A decoder stopped by its callback returns what it has without throwing, so this check keeps
    // a cut-off transcript from passing as a finished one.
    if (cancellation.isCancelled()) {
        diarization.cancelAndWait();
        throw TranscriptionCancelled();
    }

    report(TranscriptionPhase::diarizing());
    const QList<SpeakerSpan> spans = diarization.result();
    throwIfCancelled(cancellation);

    report(TranscriptionPhase::merging());

    TranscriptionPipelineResult result;
    QHash<QString, QUuid> speakerIds;
    const QStringList labels = orderedUniqueClusterLabels(spans);
    // Numbers follow first appearance: spans labelled b from 0 s and a from 4 s make b Speaker 1
    // and a Speaker 2.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QUuid id = QUuid::createUuid();
        speakerIds.insert(labels[i], id);
        result.speakers.append(
            Speaker { id, recordingId, labels[i], QStringLiteral("Speaker %1").arg(i + 1), speakerColorHex });
    }
    for (const SpeakerSpan &span : spans) {
        result.diarizationSegments.append(DiarizationSegment { QUuid::createUuid(), recordingId, span.speakerLabel,
                                                               double(span.start), double(span.end) });
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<LabelledSegment> pairs
        = resegment(recognized, [&spans](float start, float end) { return spanLabel(spans, start, end); });
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const RecognizedSegment &recognizedSegment = pairs[i].segment;
        QList<Word> words;
        if (recognizedSegment.words) {
            for (const RecognizedWord &word : *recognizedSegment.words)
                words.append(Word { word.text, double(word.start), double(word.end) });
        }
        std::optional<QUuid> speakerId;
        // A label without an id, as when no span overlapped, leaves the segment without a speaker.
        if (const auto found = speakerIds.constFind(pairs[i].clusterLabel); found != speakerIds.constEnd())
            speakerId = *found;
        result.segments.append(Segment { QUuid::createUuid(), recordingId, speakerId, double(recognizedSegment.start),
                                         double(recognizedSegment.end), trimmedSpacesAndTabs(recognizedSegment.text),
                                         qint64(i), words, false, now, now });
    }
    return result;
}

QString TranscriptionEngine::defaultModelsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Brevane/models");
}

// Creates the folder when it is absent, so merely asking for the path, as isSpeechModelCached
// does, can write to disk.
QString TranscriptionEngine::speechModelsDirectory() const
{
    const QString folder = m_settings.modelsFolder.isEmpty() ? defaultModelsFolder() : m_settings.modelsFolder;
    if (!QDir().mkpath(folder)) {
        throw TranscriptionError(QStringLiteral("The folder for speech models, %1, could not be created.")
                                     .arg(QDir::toNativeSeparators(folder)));
    }
    return QDir(folder).absolutePath();
}

bool TranscriptionEngine::isSpeechModelCached() const
{
    try {
        return QFileInfo::exists(
            QDir(speechModelsDirectory()).filePath(m_settings.recognizerProvider->localModelFolder()));
    } catch (const TranscriptionError &) {
        return false;
    }
}

int TranscriptionEngine::loadedRecognizerCount() const
{
    std::lock_guard guard(m_stateMutex);
    return int(m_recognizerInstances.size());
}

// Returns the first count recognizers and loads only the missing ones: with one loaded and two
// wanted, one load follows. If a load fails, those already added stay for the next run.
std::vector<std::shared_ptr<TranscriptionEngine::LoadedRecognizer>>
TranscriptionEngine::recognizerInstances(int count, const TranscriptionProgressCallback &onProgress,
                                         const CancellationToken &cancellation)
{
    {
        std::lock_guard guard(m_stateMutex);
        if (int(m_recognizerInstances.size()) >= count)
            return { m_recognizerInstances.begin(), m_recognizerInstances.begin() + count };
    }
    // Loads happen one at a time, so two runs that both find the model missing do not fetch it twice.
    const auto loading = lockUnlessCancelled(m_loadMutex, cancellation);
    // Counts again on each pass, because another run may have loaded recognizers while this one
    // waited for the load mutex.
    while (loadedRecognizerCount() < count) {
        auto loaded = std::make_shared<LoadedRecognizer>();
        loaded->recognizer = loadRecognizerInstance(onProgress, cancellation);
        // Locked only after the load, so runs that find enough recognizers are not held up by a
        // download. The guard ends with the pass, before the condition locks the same mutex again.
        std::lock_guard guard(m_stateMutex);
        m_recognizerInstances.push_back(std::move(loaded));
    }
    std::lock_guard guard(m_stateMutex);
    return { m_recognizerInstances.begin(), m_recognizerInstances.begin() + count };
}

std::unique_ptr<SpeechRecognizer>
TranscriptionEngine::loadRecognizerInstance(const TranscriptionProgressCallback &onProgress,
                                            const CancellationToken &cancellation)
{
    const SpeechRecognizerProvider &provider = *m_settings.recognizerProvider;
    SpeechRecognizerConfiguration configuration = provider.configuration();
    const QString localFolder = QDir(speechModelsDirectory()).filePath(provider.localModelFolder());
    try {
        if (QFileInfo::exists(localFolder)) {
            configuration.modelFolder = localFolder;
        } else {
            configuration.modelFolder = provider.downloadModel(
                speechModelsDirectory(),
                [&onProgress](double fraction) {
                    if (onProgress)
                        onProgress(TranscriptionPhase::downloadingWhisperModel(fraction));
                },
                cancellation);
        }
        return provider.createRecognizer(configuration);
    } catch (...) {
        // A cancelled run may surface as a broken download or load; it is still a cancellation.
        if (cancellation.isCancelled())
            throw TranscriptionCancelled();
        throw;
    }
}

std::shared_ptr<const SpeakerDiarizer>
TranscriptionEngine::diarizerManagerInstance(std::optional<int> speakerCountHint,
                                             const TranscriptionProgressCallback &onProgress,
                                             const CancellationToken &cancellation)
{
    // Only the diarizer without a fixed count is shared between runs; one with a hint is built
    // anew for its run.
    if (!speakerCountHint) {
        std::lock_guard guard(m_stateMutex);
        if (m_diarizerManager)
            return m_diarizerManager;
    }
    if (onProgress)
        onProgress(TranscriptionPhase::preparingDiarizer());
    SpeakerDiarizerConfiguration configuration;
    configuration.speakerCount = speakerCountHint;
    std::shared_ptr<SpeakerDiarizer> diarizer = m_settings.diarizerFactory(configuration);
    diarizer->prepareModels(cancellation);
    // Stored only after preparation succeeded, so a failure caches nothing. Preparation ran
    // without the lock: two first runs may each build one, and the later stays cached while the
    // earlier lives on with its run.
    if (!speakerCountHint) {
        std::lock_guard guard(m_stateMutex);
        m_diarizerManager = diarizer;
    }
    return diarizer;
}

// Gives times from the start of the recording, whether it decodes one piece or two. After a
// cancellation the list may be incomplete, so the caller has to check the token.
QList<RecognizedSegment> TranscriptionEngine::transcribeAllSegments(std::span<const float> samples,
                                                                    const DecodingOptions &options,
                                                                    const TranscriptionProgressCallback &onProgress,
                                                                    const CancellationToken &cancellation)
{
    const auto n = qsizetype(samples.size());
    if (n <= maximumSingleChunkSamples) {
        const auto instances = recognizerInstances(1, onProgress, cancellation);
        LoadedRecognizer &instance = *instances[0];
        const auto turn = lockUnlessCancelled(instance.lock, cancellation);
        SpeechRecognizer &recognizer = *instance.recognizer;
        return concatenatedSegments(recognizer.transcribe(samples, options, [&] {
            if (cancellation.isCancelled())
                return false;
            if (onProgress)
                onProgress(TranscriptionPhase::transcribing(recognizer.progressFraction()));
            return true;
        }));
    }

    // Chunk 0 runs 20 s past the middle, where chunk 1 starts. For 9,600,000 samples (600 s) that
    // is 0–320 s and 300–600 s, so both hear the speech around 310 s, where the seam is sought.
    const qsizetype half = n / 2;
    const qsizetype length0 = std::min(half + chunkOverlapSamples, n);
    const qsizetype length1 = n - half;
    const float offsetSeconds = float(half) / float(sampleRate);
    const auto instances = recognizerInstances(2, onProgress, cancellation);
    ChunkProgressBox progress(length0, length1);
    // Either chunk failing stops the other before the error leaves.
    const CancellationToken group = cancellation.child();

    // Each thread holds one recognizer's lock at a time, picked by chunk index, so concurrent long
    // runs cannot deadlock over the pair.
    const auto recognizeChunk = [&](int index) {
        LoadedRecognizer &instance = *instances[size_t(index)];
        const auto turn = lockUnlessCancelled(instance.lock, group);
        SpeechRecognizer &recognizer = *instance.recognizer;
        const std::span<const float> chunk
            = index == 0 ? samples.subspan(0, size_t(length0)) : samples.subspan(size_t(half), size_t(length1));
        return ChunkResult { index, concatenatedSegments(recognizer.transcribe(chunk, options, [&] {
                                 if (group.isCancelled())
                                     return false;
                                 progress.store(index, recognizer.progressFraction());
                                 if (onProgress)
                                     onProgress(TranscriptionPhase::transcribing(progress.overall()));
                                 return true;
                             })) };
    };

    // Chunk 1 gets its own thread while chunk 0 runs on this one. The lambda refers to locals of
    // this method, so no path may leave before chunk 1 has finished.
    std::future<ChunkResult> chunk1 = std::async(std::launch::async, recognizeChunk, 1);
    ChunkResult result0;
    try {
        result0 = recognizeChunk(0);
    } catch (...) {
        group.cancel();
        // Not get(): chunk 0's error is the one that leaves, and whatever chunk 1 throws is
        // dropped.
        chunk1.wait();
        throw;
    }
    ChunkResult result1;
    try {
        result1 = chunk1.get();
    } catch (...) {
        group.cancel();
        throw;
    }
    return mergeChunkSegments({ result0, result1 }, offsetSeconds, chunkOverlapSeconds);
}

DecodingOptions TranscriptionEngine::decodingOptions(int sampleLength)
{
    DecodingOptions options;
    options.sampleLength = sampleLength;
    return options;
}

// Joins the word texts without a separator, so spaces have to come with the words, and narrows the
// times to the first and last word. With no words the text is empty and the old times stay.
RecognizedSegment TranscriptionEngine::rebuilt(const RecognizedSegment &segment, const QList<RecognizedWord> &words)
{
    RecognizedSegment copy = segment;
    copy.words = words;
    copy.text.clear();
    if (words.isEmpty())
        return copy;
    for (const RecognizedWord &word : words)
        copy.text += word.text;
    copy.start = words.front().start;
    copy.end = words.back().end;
    return copy;
}

// Expects each chunk's times relative to its own first sample, moves chunk 1 onto the recording's
// clock, and then picks words by the side of the cut they start on.
QList<RecognizedSegment> TranscriptionEngine::mergeChunkSegments(const QList<ChunkResult> &chunkSegments,
                                                                 float chunk1OffsetSeconds, float overlap)
{
    QList<ChunkResult> shifted = chunkSegments;
    for (ChunkResult &result : shifted) {
        if (result.index != 1)
            continue;
        for (RecognizedSegment &segment : result.segments) {
            segment.start += chunk1OffsetSeconds;
            segment.end += chunk1OffsetSeconds;
            if (segment.words) {
                for (RecognizedWord &word : *segment.words) {
                    word.start += chunk1OffsetSeconds;
                    word.end += chunk1OffsetSeconds;
                }
            }
        }
    }

    // With an offset of 300 s and 20 s of overlap the target is 310 and the cut may move 5 s, so
    // it stays within 305–315, away from the chunk edges, where speech may be cut off.
    const float cut
        = seamCut(chunk1OffsetSeconds + 0.5f * overlap, 0.25f * overlap, wordsOf(shifted, 0), wordsOf(shifted, 1));

    QList<RecognizedSegment> kept;
    for (const ChunkResult &result : std::as_const(shifted)) {
        // A start exactly at the cut belongs to chunk 1 alone, so the two ranges neither overlap
        // nor leave a gap.
        const auto keeps = [&](float time) { return result.index == 1 ? time >= cut : time < cut; };
        for (const RecognizedSegment &segment : result.segments) {
            if (!segment.words || segment.words->isEmpty()) {
                if (keeps(segment.start))
                    kept.append(segment);
                continue;
            }
            QList<RecognizedWord> keptWords;
            for (const RecognizedWord &word : *segment.words) {
                if (keeps(word.start))
                    keptWords.append(word);
            }
            // Segments kept whole retain the recognizer's text and times; only those the cut
            // divides are rebuilt.
            if (keptWords.size() == segment.words->size())
                kept.append(segment);
            else if (!keptWords.isEmpty())
                kept.append(rebuilt(segment, keptWords));
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const RecognizedSegment &a, const RecognizedSegment &b) { return a.start < b.start; });
    return kept;
}

// Prefers a pause found in both chunks, then one in chunk 1 alone, then near itself. The two
// decodings may time a word differently, so a cut inside speech could repeat or drop it; in a
// shared pause both put it on the same side.
float TranscriptionEngine::seamCut(float near, float maxShift, const QList<RecognizedWord> &chunk0Words,
                                   const QList<RecognizedWord> &chunk1Words)
{
    const QList<Pause> pauses0 = pauses(chunk0Words);
    const QList<Pause> pauses1 = pauses(chunk1Words);
    QList<Pause> common;
    common.reserve(pauses0.size() * pauses1.size());
    // Intersects each pair: 309.0–310.0 and 309.4–310.6 give 309.4–310.0. Pairs that do not meet
    // get a negative length, which widest skips.
    for (const Pause &p1 : pauses1) {
        for (const Pause &p0 : pauses0)
            common.append({ std::max(p0.start, p1.start), std::min(p0.end, p1.end) });
    }
    if (const auto cut = widest(common, near, maxShift))
        return *cut;
    if (const auto cut = widest(pauses1, near, maxShift))
        return *cut;
    return near;
}

// The ideographic full stop and full-width marks let Chinese and Japanese text end sentences too.
// Entries are compared with whole graphemes.
const QSet<QString> &TranscriptionEngine::sentenceTerminators()
{
    static const QSet<QString> characters {
        QStringLiteral("."),    QStringLiteral("?"),    QStringLiteral("!"),    QString(QChar(0x2026)),
        QString(QChar(0x3002)), QString(QChar(0xFF1F)), QString(QChar(0xFF01)),
    };
    return characters;
}

// Holds the sentence terminators as well. resegment relies on this: a last word that ends no
// clause cannot end a sentence either.
const QSet<QString> &TranscriptionEngine::clauseTerminators()
{
    static const QSet<QString> characters = [] {
        QSet<QString> set = sentenceTerminators();
        for (const QString &character :
             { QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":"), QString(QChar(0xFF0C)),
               QString(QChar(0xFF1B)), QString(QChar(0xFF1A)), QString(QChar(0x3001)) }) {
            set.insert(character);
        }
        return set;
    }();
    return characters;
}

// Reads backwards past whitespace, closing quotes and brackets to the first other grapheme, so in
// "done.)" the full stop decides. Text without such a grapheme gives false.
bool TranscriptionEngine::endsWith(const QString &text, const QSet<QString> &characters)
{
    const GraphemeText graphemes(text);
    for (qsizetype index = graphemes.length() - 1; index >= 0; --index) {
        const QString grapheme = graphemes.character(index).toString();
        if (!isAllWhitespace(grapheme) && !closingCharacters().contains(grapheme))
            return characters.contains(grapheme);
    }
    return false;
}

// Takes the longest single overlap: for 10–12 s, A at 9–10.8 offers 0.8 and B at 10.8–13 offers
// 1.2, so B wins. Separate spans of one speaker are not added up, ties go to the earlier list
// entry, and mere touching counts as none.
QString TranscriptionEngine::spanLabel(const QList<SpeakerSpan> &spans, float start, float end)
{
    float bestOverlap = 0.0f;
    QString label = unknownLabel();
    for (const SpeakerSpan &span : spans) {
        const float overlap = std::min(span.end, end) - std::max(span.start, start);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            label = span.speakerLabel;
        }
    }
    return label;
}

QStringList TranscriptionEngine::orderedUniqueClusterLabels(const QList<SpeakerSpan> &spans)
{
    QList<SpeakerSpan> sorted = spans;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SpeakerSpan &a, const SpeakerSpan &b) { return a.start < b.start; });
    QStringList labels;
    QSet<QString> seen;
    for (const SpeakerSpan &span : std::as_const(sorted)) {
        if (!seen.contains(span.speakerLabel)) {
            seen.insert(span.speakerLabel);
            labels.append(span.speakerLabel);
        }
    }
    return labels;
}

// Returns one label for each given one. Unknown labels remain only when no word has a known label
// and the fallback is unknown too.
QStringList TranscriptionEngine::smoothedWordLabels(const QStringList &labels, const QString &fallback)
{
    QStringList smoothed = labels;
    const qsizetype n = smoothed.size();
    if (n == 0)
        return smoothed;
    // Leading gaps have no earlier word to copy, so they take the first known label: unknown,
    // unknown, A, unknown becomes A, A, A, A.
    QString firstKnown = fallback;
    for (const QString &label : labels) {
        if (label != unknownLabel()) {
            firstKnown = label;
            break;
        }
    }
    if (smoothed[0] == unknownLabel())
        smoothed[0] = firstKnown;
    for (qsizetype k = 1; k < n; ++k) {
        if (smoothed[k] == unknownLabel())
            smoothed[k] = smoothed[k - 1];
    }
    // A single word between two words of one speaker is that speaker's: one-word flips are diarization noise.
    for (qsizetype j = 2; j < n; ++j) {
        // Works in place from left to right, so a change feeds the next comparison: A B A B ends
        // as A A A B, where comparing the untouched labels would give A A B B.
        if (smoothed[j - 2] == smoothed[j] && smoothed[j - 1] != smoothed[j])
            smoothed[j - 1] = smoothed[j - 2];
    }
    return smoothed;
}

// Works in two passes: it splits segments where the speaker changes between words, then moves
// unfinished sentences forward. Segments without words pass through whole and take no part in the
// second pass.
QList<TranscriptionEngine::LabelledSegment> TranscriptionEngine::resegment(const QList<RecognizedSegment> &segments,
                                                                           const SpeakerLabelLookup &speakerLabel)
{
    struct Record
    {
        RecognizedSegment segment;
        QString clusterLabel;
        bool reflowable;
    };
    std::vector<Record> records;

    const QSet<QString> &clauses = clauseTerminators();
    for (const RecognizedSegment &segment : segments) {
        const QString segmentLabel = speakerLabel(segment.start, segment.end);
        if (!segment.words || segment.words->isEmpty()) {
            records.push_back({ segment, segmentLabel, false });
            continue;
        }
        const QList<RecognizedWord> &words = *segment.words;
        QStringList wordLabels;
        wordLabels.reserve(words.size());
        for (const RecognizedWord &word : words)
            wordLabels.append(speakerLabel(word.start, word.end));
        wordLabels = smoothedWordLabels(wordLabels, segmentLabel);

        // Without punctuation anywhere in the text, a missing terminator does not show that a
        // sentence is unfinished, so such segments are not joined onward.
        bool reflowable = false;
        const GraphemeText graphemes(segment.text);
        for (qsizetype index = 0; index < graphemes.length(); ++index) {
            if (clauses.contains(graphemes.character(index).toString())) {
                reflowable = true;
                break;
            }
        }

        std::vector<std::pair<qsizetype, qsizetype>> runs; // [first, last] word of each run
        for (qsizetype i = 0; i < words.size(); ++i) {
            // The test for i > 0 comes first because runs is still empty at the first word. Labels
            // A A B B B give runs (0, 1) and (2, 4).
            if (i > 0 && wordLabels[i] == wordLabels[i - 1])
                runs.back().second = i;
            else
                runs.emplace_back(i, i);
        }
        if (runs.size() == 1) {
            records.push_back({ segment, wordLabels[0], reflowable });
            continue;
        }
        for (const auto &[first, last] : runs)
            records.push_back({ rebuilt(segment, words.mid(first, last - first + 1)), wordLabels[first], reflowable });
    }

    // An unfinished sentence at the end of a segment goes to the same speaker's next segment, so lines end where
    // sentences do.
    const QSet<QString> &sentences = sentenceTerminators();
    size_t g = 0;
    while (g + 1 < records.size()) {
        Record &current = records[g];
        Record &next = records[g + 1];
        // A comma at the end is already enough to leave the line as it is. Overlapping records
        // have a negative gap, which passes the 1 s limit.
        const bool eligible = current.reflowable && current.clusterLabel == next.clusterLabel && current.segment.words
            && !current.segment.words->isEmpty() && next.segment.words && !next.segment.words->isEmpty()
            && !endsWith(current.segment.words->back().text, clauses)
            && next.segment.start - current.segment.end <= 1.0f;
        if (!eligible) {
            ++g;
            continue;
        }
        const QList<RecognizedWord> &currentWords = *current.segment.words;
        // Index of the first word after the last finished sentence, or 0 when none ends here. It
        // stays below the word count, since an eligible record has no terminator on its last word.
        qsizetype tail = 0;
        for (qsizetype i = currentWords.size() - 1; i >= 0; --i) {
            if (endsWith(currentWords[i].text, sentences)) {
                tail = i + 1;
                break;
            }
        }
        // Measures next as it would become, from the first moved word to its end; beyond 30 s both
        // records stay as they are.
        if (next.segment.end - currentWords[tail].start > 30.0f) {
            ++g;
            continue;
        }
        next.segment = rebuilt(next.segment, currentWords.mid(tail) + *next.segment.words);
        if (tail == 0) {
            // All words moved on, so the record goes and g stays: next now sits at g and may hand
            // its own tail further. Both references are stale after the erase and are bound again
            // on the next pass.
            records.erase(records.begin() + std::ptrdiff_t(g));
        } else {
            current.segment = rebuilt(current.segment, currentWords.mid(0, tail));
            ++g;
        }
    }

    QList<LabelledSegment> result;
    result.reserve(qsizetype(records.size()));
    for (Record &record : records)
        result.append({ std::move(record.segment), std::move(record.clusterLabel) });
    return result;
}
