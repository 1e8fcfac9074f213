#pragma once

#include "ModelFile.h"
#include "SpeechRecognizerProvider.h"

#include <QList>
#include <QUrl>

// Provides pocketsphinx recognizers with the US English model. The model is installed from a source address
// into the models folder like any downloaded model: by default the address of the model folder of the
// pocketsphinx package this build found, or any http:/https: folder that serves the same files.
class PocketsphinxRecognizerProvider : public SpeechRecognizerProvider
{
public:
    explicit PocketsphinxRecognizerProvider(QUrl modelSource = defaultModelSource());

    // The pocketsphinx package's own English model folder on this machine.
    static QUrl defaultModelSource();
    // The files of an installed model, relative to its folder, with their sizes where the source is known.
    static QList<ModelFile> modelFiles();

    QUrl modelSource() const;

    QString modelVariant() const override;
    QString localModelFolder() const override;
    SpeechRecognizerConfiguration configuration() const override;
    QString downloadModel(const QString &modelsFolder, const FractionCallback &onFraction,
                          const CancellationToken &cancellation) const override;
    std::unique_ptr<SpeechRecognizer>
    createRecognizer(const SpeechRecognizerConfiguration &configuration) const override;

private:
    QUrl m_modelSource;
};
