/*
 * Describes the US English pocketsphinx model, has it installed and creates recognizers from the
 * installed folder. The configuration it hands out names only the model; the caller has to fill in
 * the model folder, normally the path returned by the download, before asking for a recognizer.
 */
#include "PocketsphinxRecognizerProvider.h"

#include "ModelInstaller.h"
#include "PocketsphinxRecognizer.h"
#include "TranscriptionError.h"

#include <QDir>

namespace {

const QString variant = QStringLiteral("pocketsphinx-en-us");
const QString repository = QStringLiteral("cmusphinx");

} // namespace

PocketsphinxRecognizerProvider::PocketsphinxRecognizerProvider(QUrl modelSource)
    : m_modelSource(std::move(modelSource))
{ }

QUrl PocketsphinxRecognizerProvider::defaultModelSource()
{
    // The build must define this macro as a string literal.
    return QUrl::fromLocalFile(QStringLiteral(QUILLET_POCKETSPHINX_MODEL_DIR));
}

// The names must cover what the recognizer's constructor looks for. No sizes are given, so the
// installer checks only that each file is present.
QList<ModelFile> PocketsphinxRecognizerProvider::modelFiles()
{
    QList<ModelFile> files;
    for (const char *name : { "en-us/feat.params", "en-us/mdef", "en-us/means", "en-us/noisedict", "en-us/sendump",
                              "en-us/transition_matrices", "en-us/variances", "en-us.lm.bin", "cmudict-en-us.dict" }) {
        files.append({ QString::fromLatin1(name), std::nullopt });
    }
    return files;
}

QUrl PocketsphinxRecognizerProvider::modelSource() const
{
    return m_modelSource;
}

QString PocketsphinxRecognizerProvider::modelVariant() const
{
    return variant;
}

QString PocketsphinxRecognizerProvider::localModelFolder() const
{
    // Relative to the models folder: models/cmusphinx/pocketsphinx-en-us.
    return QStringLiteral("models/") + repository + QLatin1Char('/') + variant;
}

SpeechRecognizerConfiguration PocketsphinxRecognizerProvider::configuration() const
{
    SpeechRecognizerConfiguration configuration;
    configuration.model = variant;
    return configuration;
}

QString PocketsphinxRecognizerProvider::downloadModel(const QString &modelsFolder, const FractionCallback &onFraction,
                                                      const CancellationToken &cancellation) const
{
    // No extra folder check is set, so damaged contents come to light only when a recognizer loads
    // them.
    ModelInstaller::Request request;
    request.source = m_modelSource;
    request.files = modelFiles();
    request.destinationFolder = QDir(modelsFolder).filePath(localModelFolder());
    return ModelInstaller::install(request, onFraction, cancellation);
}

std::unique_ptr<SpeechRecognizer>
PocketsphinxRecognizerProvider::createRecognizer(const SpeechRecognizerConfiguration &configuration) const
{
    if (configuration.modelFolder.isEmpty())
        throw TranscriptionError(QStringLiteral("The speech recognizer was given no model folder."));
    return std::make_unique<PocketsphinxRecognizer>(configuration.modelFolder);
}
