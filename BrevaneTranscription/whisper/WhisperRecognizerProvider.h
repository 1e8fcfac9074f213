#pragma once

#include <BrevaneTranscription/ModelFile.h>
#include <BrevaneTranscription/SpeechRecognizerProvider.h>

#include <QList>
#include <QUrl>

#include <chrono>

// Provides recognizers of our own Whisper engine with the large-v3-turbo checkpoint, downloaded once from the
// model host exactly as it serves it (configuration, tokenizer files and float16 weights, about 1.6 GB).
class WhisperRecognizerProvider : public SpeechRecognizerProvider
{
public:
    struct Settings
    {
        // The model host; files are fetched from <endpoint>/<repository>/resolve/main/<file>.
        QUrl endpoint = QUrl(QStringLiteral("https://huggingface.co"));
        QString repository = QStringLiteral("openai/whisper-large-v3-turbo");
        // A transfer that stays silent this long counts as timed out.
        std::chrono::milliseconds transferTimeout { 30000 };
        // Threads each recognizer computes with; 0 leaves one core of the processor to the diarization.
        int threadCount = 0;
    };

    WhisperRecognizerProvider();
    explicit WhisperRecognizerProvider(Settings settings);

    // The checkpoint's files that the engine reads, relative to the model folder.
    static QList<ModelFile> modelFiles();
    const Settings &settings() const { return m_settings; }

    QString modelVariant() const override;
    QString localModelFolder() const override;
    SpeechRecognizerConfiguration configuration() const override;
    QString downloadModel(const QString &modelsFolder, const FractionCallback &onFraction,
                          const CancellationToken &cancellation) const override;
    std::unique_ptr<SpeechRecognizer>
    createRecognizer(const SpeechRecognizerConfiguration &configuration) const override;

private:
    Settings m_settings;
};
