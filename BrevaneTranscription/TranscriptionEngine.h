#pragma once

#include "CancellationToken.h"
#include "DecodingOptions.h"
#include "RecognizedSegment.h"
#include "SpeakerDiarizer.h"
#include "SpeakerSpan.h"
#include "SpeechRecognizerProvider.h"
#include "TranscriptionPhase.h"
#include "TranscriptionPipelineResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Turns one interview media file into a transcript with speakers and word timings, entirely on this computer.
// One engine serves the whole application: the recognizers it loads and the diarizer it prepares for runs
// without a speaker-count hint stay loaded for later runs. Runs may come from several threads at once; each
// blocks its calling thread, recognises (on two threads for long recordings) while the diarization runs on
// another, and honours the run's cancellation token at fixed checks.
class TranscriptionEngine
{
public:
    struct Settings
    {
        // Which recognizer and model; the Whisper engine with its downloaded model when not set.
        std::shared_ptr<const SpeechRecognizerProvider> recognizerProvider;
        // Makes a diarizer for a configuration; our clustering diarizer when not set.
        SpeakerDiarizerFactory diarizerFactory;
        // Where models are installed; the per-user data folder's "Brevane/models" when empty.
        QString modelsFolder;
    };

    // The label of words and segments that no diarized turn overlaps.
    static QString unknownLabel();
    // Recordings with more samples than this are recognised in two overlapping halves on two recognizers.
    static constexpr qsizetype maximumSingleChunkSamples = 2'879'999;

    TranscriptionEngine();
    explicit TranscriptionEngine(Settings settings);
    virtual ~TranscriptionEngine();

    TranscriptionEngine(const TranscriptionEngine &) = delete;
    TranscriptionEngine &operator=(const TranscriptionEngine &) = delete;

    // Throws TranscriptionEngineError when nothing exists at audioPath (before any report), TranscriptionCancelled
    // once cancellation is seen, and otherwise the converter's, diarizer's, provisioning's or recognizer's error
    // unchanged. A diarization still running is stopped and waited for before any of them leaves.
    virtual TranscriptionPipelineResult transcribe(const QString &audioPath, const QUuid &recordingId,
                                                   std::optional<int> speakerCountHint,
                                                   const TranscriptionProgressCallback &onProgress = {},
                                                   const CancellationToken &cancellation = CancellationToken());

    // Where speech models are kept unless the settings name another folder: the user's data folder.
    static QString defaultModelsFolder();
    // The models folder, created when missing. Throws TranscriptionError when it cannot be created.
    QString speechModelsDirectory() const;
    // Whether the speech model's folder is present (creating the models folder); false when it cannot be made.
    bool isSpeechModelCached() const;
    // How many recognizers are loaded; they are never unloaded.
    int loadedRecognizerCount() const;

    // The decoding options every run uses.
    static DecodingOptions decodingOptions(int sampleLength);

    // A copy of segment whose words are the given ones: text joined from them with nothing added or trimmed,
    // start and end from the first and last (kept as they were when there are none).
    static RecognizedSegment rebuilt(const RecognizedSegment &segment, const QList<RecognizedWord> &words);

    // Chunked recognition and the seam between the chunks.
    struct ChunkResult
    {
        int index = 0;
        QList<RecognizedSegment> segments;
    };
    static QList<RecognizedSegment> mergeChunkSegments(const QList<ChunkResult> &chunkSegments,
                                                       float chunk1OffsetSeconds, float overlap);
    static float seamCut(float near, float maxShift, const QList<RecognizedWord> &chunk0Words,
                         const QList<RecognizedWord> &chunk1Words);

    // Speaker assignment and re-segmentation.
    using SpeakerLabelLookup = std::function<QString(float start, float end)>;
    struct LabelledSegment
    {
        RecognizedSegment segment;
        QString clusterLabel;

        bool operator==(const LabelledSegment &) const = default;
    };
    static QList<LabelledSegment> resegment(const QList<RecognizedSegment> &segments,
                                            const SpeakerLabelLookup &speakerLabel);
    static QStringList smoothedWordLabels(const QStringList &labels, const QString &fallback);
    static bool endsWith(const QString &text, const QSet<QString> &characters);
    static const QSet<QString> &sentenceTerminators();
    static const QSet<QString> &clauseTerminators();
    // The label of the span that overlaps [start, end] most (the first listed among equals), else unknownLabel().
    static QString spanLabel(const QList<SpeakerSpan> &spans, float start, float end);
    static QStringList orderedUniqueClusterLabels(const QList<SpeakerSpan> &spans);

private:
    struct LoadedRecognizer;

    std::vector<std::shared_ptr<LoadedRecognizer>> recognizerInstances(int count,
                                                                       const TranscriptionProgressCallback &onProgress,
                                                                       const CancellationToken &cancellation);
    std::unique_ptr<SpeechRecognizer> loadRecognizerInstance(const TranscriptionProgressCallback &onProgress,
                                                             const CancellationToken &cancellation);
    std::shared_ptr<const SpeakerDiarizer> diarizerManagerInstance(std::optional<int> speakerCountHint,
                                                                   const TranscriptionProgressCallback &onProgress,
                                                                   const CancellationToken &cancellation);
    QList<RecognizedSegment> transcribeAllSegments(std::span<const float> samples, const DecodingOptions &options,
                                                   const TranscriptionProgressCallback &onProgress,
                                                   const CancellationToken &cancellation);

    Settings m_settings;
    mutable std::mutex m_stateMutex; // guards the two caches below
    std::timed_mutex m_loadMutex; // recognizers load one at a time
    std::vector<std::shared_ptr<LoadedRecognizer>> m_recognizerInstances;
    std::shared_ptr<const SpeakerDiarizer> m_diarizerManager;
};
