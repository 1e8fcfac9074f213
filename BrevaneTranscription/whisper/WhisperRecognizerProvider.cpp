/*
 * Fetches the checkpoint's files from the model host and builds recognizers from a local folder. A
 * download is skipped when the destination exists; otherwise the host's listing supplies the file
 * sizes, which go with the fixed file list into one ModelInstaller request. Cancellation and an
 * unreachable host end it with an exception, while a refused listing costs only the sizes.
 * Creating a recognizer downloads nothing: the caller puts the folder into the configuration
 * first.
 */
#include "WhisperRecognizerProvider.h"

#include "WhisperModel.h"
#include "WhisperRecognizer.h"
#include <BrevaneTranscription/ModelDownloadError.h>
#include <BrevaneTranscription/ModelInstaller.h>
#include <BrevaneTranscription/ReplyWait.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <map>

namespace {

// Names the model in the configuration and also ends the local folder's path, so changing it makes
// downloadModel() look for, and fetch into, a different folder.
const QString kVariant = QStringLiteral("large-v3-v20240930_turbo");

// Appends to the base's path instead of resolving against it, which would replace the last
// segment. A base path of "/mirror" with "api/models" gives "/mirror/api/models"; an empty base
// path gives "/api/models".
QUrl joined(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString prefix = url.path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    url.setPath(prefix + path);
    return url;
}

// The host lists a repository's files with their sizes; knowing them lets the download report its progress
// over all bytes rather than per file (the weights are nearly all of it) and check every file's length.
// A listing the host does not offer leaves the sizes unknown; a network that cannot be reached fails here.
std::map<QString, qint64> remoteSizes(const WhisperRecognizerProvider::Settings &settings,
                                      const CancellationToken &cancellation)
{
    QNetworkAccessManager network;
    QNetworkRequest request(
        joined(settings.endpoint, QStringLiteral("api/models/") + settings.repository + QStringLiteral("/tree/main")));
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(settings.transferTimeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    if (waitForReply(*reply, cancellation))
        throw TranscriptionCancelled();
    // Reads as 0 when no HTTP response arrived, which is how the check below tells an unreachable
    // host from one that refuses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QNetworkReply::NetworkError error = reply->error();
    // Qt reports an expired transfer timeout as a cancelled operation. The caller's own
    // cancellation has already left through the exception above, so the code is renamed to keep
    // the two apart in the error.
    if (error == QNetworkReply::OperationCanceledError)
        error = QNetworkReply::TimeoutError;
    // A 404 also sets an error, but it carries a status and so falls through to the empty map.
    if (status == 0 && error != QNetworkReply::NoError)
        throw ModelDownloadError(QStringLiteral("The speech model could not be downloaded."),
                                 ModelDownloadError::Domain::Network, int(error), reply->errorString());
    std::map<QString, qint64> sizes;
    if (status != 200)
        return sizes;
    // A body that is not a JSON array yields an empty array here, and so no sizes.
    for (const QJsonValue &entry : QJsonDocument::fromJson(reply->readAll()).array()) {
        const QJsonObject file = entry.toObject();
        const QJsonObject lfs = file.value(QLatin1String("lfs")).toObject();
        // The size under "lfs" takes precedence over the entry's own. A missing or non-numeric
        // size becomes -1 and is dropped below, leaving that file's size unknown.
        const double size = lfs.contains(QLatin1String("size")) ? lfs.value(QLatin1String("size")).toDouble(-1)
                                                                : file.value(QLatin1String("size")).toDouble(-1);
        if (file.value(QLatin1String("type")).toString() == QLatin1String("file") && size >= 0)
            sizes[file.value(QLatin1String("path")).toString()] = qint64(size);
    }
    return sizes;
}

} // namespace

WhisperRecognizerProvider::WhisperRecognizerProvider()
    : WhisperRecognizerProvider(Settings())
{ }

WhisperRecognizerProvider::WhisperRecognizerProvider(Settings settings)
    : m_settings(std::move(settings))
{ }

// Sizes are left empty here because they come from the host; downloadModel() fills them in on its
// own copies.
QList<ModelFile> WhisperRecognizerProvider::modelFiles()
{
    QList<ModelFile> files;
    // The small files first: a host that lacks one fails the download before the weights are fetched.
    for (const char *name : { "config.json", "generation_config.json", "preprocessor_config.json", "added_tokens.json",
                              "special_tokens_map.json", "vocab.json", "merges.txt", "model.safetensors" })
        files.append({ QString::fromLatin1(name), std::nullopt });
    return files;
}

QString WhisperRecognizerProvider::modelVariant() const
{
    return kVariant;
}

// Relative to the models folder. The repository's slash adds a level: the defaults give
// models/openai/whisper-large-v3-turbo/openai_whisper-large-v3-v20240930_turbo.
QString WhisperRecognizerProvider::localModelFolder() const
{
    return QStringLiteral("models/") + m_settings.repository + QStringLiteral("/openai_whisper-") + kVariant;
}

SpeechRecognizerConfiguration WhisperRecognizerProvider::configuration() const
{
    SpeechRecognizerConfiguration configuration;
    configuration.model = kVariant;
    return configuration;
}

QString WhisperRecognizerProvider::downloadModel(const QString &modelsFolder, const FractionCallback &onFraction,
                                                 const CancellationToken &cancellation) const
{
    const QString destination = QDir(modelsFolder).filePath(localModelFolder());
    // Existence is the whole test and comes before any request, so an installed model needs no
    // network.
    if (QFileInfo::exists(destination))
        return destination;
    const std::map<QString, qint64> sizes = remoteSizes(m_settings, cancellation);
    ModelInstaller::Request request;
    request.source = joined(m_settings.endpoint, m_settings.repository + QStringLiteral("/resolve/main/"));
    for (ModelFile file : modelFiles()) {
        // A file the listing does not mention is still requested, just without an expected length.
        const auto found = sizes.find(file.relativePath);
        if (found != sizes.end())
            file.expectedBytes = found->second;
        request.files.append(file);
    }
    // The check below returns nothing, so an exception from constructing the model is its only way
    // to reject the staged files; the model itself is dropped at once.
    request.destinationFolder = destination;
    // A folder that does not load as a model is never installed, so a broken download cannot pass for one.
    request.check = [](const QString &stagingFolder) { WhisperModel model(stagingFolder); };
    request.transferTimeout = m_settings.transferTimeout;
    return ModelInstaller::install(request, onFraction, cancellation);
}

std::unique_ptr<SpeechRecognizer>
WhisperRecognizerProvider::createRecognizer(const SpeechRecognizerConfiguration &configuration) const
{
    // Caught here so that a forgotten folder gets its own message instead of a failed file access.
    if (configuration.modelFolder.isEmpty())
        throw TranscriptionError(QStringLiteral("The speech recognizer was given no model folder."));
    return std::make_unique<WhisperRecognizer>(configuration.modelFolder, m_settings.threadCount);
}
