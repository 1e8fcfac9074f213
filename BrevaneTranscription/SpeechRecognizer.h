#pragma once

#include "DecodingOptions.h"
#include "RecognitionResult.h"

#include <QList>

#include <functional>
#include <span>

// A loaded speech recognizer. One instance decodes one call at a time (the engine never overlaps calls on an
// instance); separate instances may decode at the same time on separate threads.
class SpeechRecognizer
{
public:
    // Called once per decoding window, from the decoding thread; returning false stops decoding soon after.
    using WindowCallback = std::function<bool()>;

    virtual ~SpeechRecognizer() = default;

    // Decodes 16 kHz mono samples. Times in the results are relative to the first given sample; segments are in
    // time order, with words when the options ask for word timestamps. A stop requested by the callback returns
    // what was decoded so far and throws nothing. Throws TranscriptionError when decoding fails.
    virtual QList<RecognitionResult> transcribe(std::span<const float> samples, const DecodingOptions &options,
                                                const WindowCallback &shouldContinue)
        = 0;

    // Fraction (0 to 1) of the current or last transcribe() call completed; safe to read from any thread.
    virtual double progressFraction() const = 0;

    // Tokens a decoding window may hold; the decoding options' sample length.
    virtual int maximumTokenContext() const = 0;
};
