#pragma once

#include <functional>

// One step a transcription run reports to its caller. Two kinds carry a fraction; the others carry none (0).
class TranscriptionPhase
{
public:
    enum class Kind {
        DownloadingWhisperModel = 1, // the speech model is being fetched; fraction as the downloader reports it
        Transcribing, // speech recognition; fraction of it completed
        DecodingAudio,
        PreparingDiarizer,
        Diarizing,
        Merging,
    };

    static TranscriptionPhase downloadingWhisperModel(double fraction);
    static TranscriptionPhase transcribing(double fraction);
    static TranscriptionPhase decodingAudio();
    static TranscriptionPhase preparingDiarizer();
    static TranscriptionPhase diarizing();
    static TranscriptionPhase merging();

    Kind kind() const;
    double fraction() const;

    bool operator==(const TranscriptionPhase &) const = default;

private:
    TranscriptionPhase(Kind kind, double fraction);

    Kind m_kind;
    double m_fraction;
};

// Called from any thread (the run's own, the downloader's, either recognizer's), synchronously, once per report.
using TranscriptionProgressCallback = std::function<void(const TranscriptionPhase &phase)>;
