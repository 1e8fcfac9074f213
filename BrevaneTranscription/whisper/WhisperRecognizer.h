#pragma once

#include "WhisperDecodingOptions.h"
#include <BrevaneTranscription/SpeechRecognizer.h>

#include <QString>

#include <memory>

class WhisperTranscriber;

// The pipeline's speech recognizer on our own Whisper engine, with the model loaded from an installed
// checkpoint folder. Recognizers of the same folder share the checkpoint's pages through the file mapping.
class WhisperRecognizer : public SpeechRecognizer
{
public:
    // Throws TranscriptionError when the folder holds no usable model. threadCount 0: one thread fewer than
    // the processor has, leaving a core to the diarization that runs beside recognition; more threads than
    // free cores make every parallel step wait on a thread the system has parked.
    explicit WhisperRecognizer(const QString &modelFolder, int threadCount = 0);
    ~WhisperRecognizer() override;

    QList<RecognitionResult> transcribe(std::span<const float> samples, const DecodingOptions &options,
                                        const WindowCallback &shouldContinue) override;
    double progressFraction() const override;
    int maximumTokenContext() const override;

    // The engine's options for the pipeline's decoding options.
    static WhisperDecodingOptions engineOptions(const DecodingOptions &options);

private:
    std::unique_ptr<WhisperTranscriber> m_transcriber;
    int m_threadCount;
};
