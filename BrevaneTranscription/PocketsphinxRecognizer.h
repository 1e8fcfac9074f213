#pragma once

#include "SpeechRecognizer.h"

#include <QString>

#include <atomic>
#include <memory>

// An English recognizer on pocketsphinx. The audio is cut into utterances at pauses (our own voice-activity
// detection), each decoded as one segment whose words carry times from the decoder's word segmentation.
// Segments carry no punctuation. One decoder per instance: pocketsphinx is not re-entrant.
class PocketsphinxRecognizer : public SpeechRecognizer
{
public:
    // Loads the model from a folder holding "en-us/" (acoustic model), "en-us.lm.bin" and "cmudict-en-us.dict".
    // Throws TranscriptionError when the folder holds no usable model.
    explicit PocketsphinxRecognizer(const QString &modelFolder);
    ~PocketsphinxRecognizer() override;

    PocketsphinxRecognizer(const PocketsphinxRecognizer &) = delete;
    PocketsphinxRecognizer &operator=(const PocketsphinxRecognizer &) = delete;

    QList<RecognitionResult> transcribe(std::span<const float> samples, const DecodingOptions &options,
                                        const WindowCallback &shouldContinue) override;
    double progressFraction() const override;
    int maximumTokenContext() const override;

private:
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    std::atomic<double> m_progress = 0.0;
};
