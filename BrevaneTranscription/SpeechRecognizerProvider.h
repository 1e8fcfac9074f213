#pragma once

#include "CancellationToken.h"
#include "SpeechRecognizer.h"
#include "SpeechRecognizerConfiguration.h"

#include <QString>

#include <functional>
#include <memory>

// One kind of speech recognizer with its model: where the model is installed, how it gets there, and how a
// recognizer is made from an installed model. The engine owns one provider and asks it for every recognizer.
// Implementations hold no mutable state, so every operation may be called from any thread.
class SpeechRecognizerProvider
{
public:
    using FractionCallback = std::function<void(double fraction)>;

    virtual ~SpeechRecognizerProvider() = default;

    // The model variant's name, as recognizers are configured with it.
    virtual QString modelVariant() const = 0;

    // The installed model's folder relative to the models folder ("models/<repository>/<variant folder>").
    // Its presence alone means "installed": installs must create it atomically and only once complete.
    virtual QString localModelFolder() const = 0;

    // A fresh configuration with the model folder not yet set.
    virtual SpeechRecognizerConfiguration configuration() const = 0;

    // Fetches the model and installs it at modelsFolder + localModelFolder(); returns that folder's absolute
    // path. Reports the fraction completed, from any thread. Throws ModelDownloadError when fetching fails,
    // TranscriptionCancelled when cancelled, TranscriptionError for anything else (disk full, a bad model).
    virtual QString downloadModel(const QString &modelsFolder, const FractionCallback &onFraction,
                                  const CancellationToken &cancellation) const = 0;

    // A recognizer ready to transcribe, its model loaded from configuration.modelFolder. Throws
    // TranscriptionError when the folder holds no usable model.
    virtual std::unique_ptr<SpeechRecognizer>
    createRecognizer(const SpeechRecognizerConfiguration &configuration) const = 0;
};
