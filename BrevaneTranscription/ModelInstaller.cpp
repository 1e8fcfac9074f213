/*
 * Puts a model's files into the destination folder by copying them from disk or fetching them over
 * HTTP. The install function validates the paths, takes the process-wide lock, fills a uniquely
 * named staging folder next to the destination, checks it and renames it into place. The two
 * transfer helpers feed one progress object, and they separate trouble with the source, thrown as
 * download errors, from trouble storing the target, thrown as transcription errors. Cleanup rests
 * on destructors, so throwing from any step after the staging folder is set up also removes it.
 */
#include "ModelInstaller.h"

#include "ModelDownloadError.h"
#include "ReplyWait.h"
#include "TranscriptionCancelled.h"
#include "TranscriptionError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <mutex>
#include <thread>

namespace {

// One lock covers installs to every destination. It is a timed mutex because the waiting side
// wakes regularly to look at its cancellation token.
std::timed_mutex &installMutex()
{
    static std::timed_mutex mutex;
    return mutex;
}

constexpr qint64 copyBlockBytes = 1 << 20;

// For a destination folder named base this gives .base.partial- and the caller adds a UUID.
// Creating and cleaning up staging folders both use this prefix, so leftovers are found only while
// the two agree.
QString stagingPrefix(const QFileInfo &destination)
{
    return QLatin1Char('.') + destination.fileName() + QStringLiteral(".partial-");
}

// Rejects an empty path, a leading slash, any backslash, and empty, "." or ".." components, so
// "a//b", "a/" and "../a" all fail while "en-us/mdef" passes.
bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QUrl fileAddress(const QUrl &source, const QString &relativePath)
{
    QUrl folder = source;
    // Resolving a relative address replaces whatever follows the last slash. Without the added
    // slash, "en-us/mdef" against /models/base would become /models/en-us/mdef instead of
    // /models/base/en-us/mdef.
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    return folder.resolved(QUrl(relativePath, QUrl::TolerantMode));
}

// Gives download failures the same readable message and puts the detail into the native
// description. The code is the HTTP status or the network error number for those two domains, and
// 0 for File and Incomplete.
ModelDownloadError downloadError(const QString &nativeDescription, ModelDownloadError::Domain domain, int code)
{
    return ModelDownloadError(QStringLiteral("The speech model could not be downloaded."), domain, code,
                              nativeDescription);
}

// Tracks the overall fraction: by bytes when every size is known up front, else each file weighs the same.
class Progress
{
public:
    Progress(const QList<qint64> &sizes, const ModelInstaller::FractionCallback &onFraction)
        : m_sizes(sizes)
        , m_onFraction(onFraction)
    {
        for (const qint64 size : sizes) {
            // A negative size means unknown. One such entry is enough to switch the whole install
            // to counting files, since the byte total would be incomplete.
            if (size < 0)
                m_byBytes = false;
            else
                m_totalBytes += size;
        }
        // Also covers files that are all empty, where dividing by the total would divide by zero.
        if (m_totalBytes <= 0)
            m_byBytes = false;
    }

    void update(int fileIndex, qint64 received, qint64 fileTotal)
    {
        if (!m_onFraction)
            return;
        double fraction = 0.0;
        // With sizes 100 and 300, 150 bytes into the second file gives (100 + 150) / 400 = 0.625.
        if (m_byBytes) {
            qint64 done = 0;
            for (int i = 0; i < fileIndex; ++i)
                done += m_sizes[i];
            fraction = double(done + received) / double(m_totalBytes);
        } else {
            // With four files of unknown size, 50 of 200 bytes into the second gives (1 + 0.25) /
            // 4 = 0.3125. A total that is not positive counts as no progress within the file, so
            // the fraction waits for the next file.
            const double within = fileTotal > 0 ? double(received) / double(fileTotal) : 0.0;
            fraction = (double(fileIndex) + within) / double(m_sizes.size());
        }
        // More bytes than the listed size can arrive before the size check refuses the file, so
        // the fraction is capped.
        m_onFraction(std::min(fraction, 1.0));
    }

private:
    QList<qint64> m_sizes;
    ModelInstaller::FractionCallback m_onFraction;
    qint64 m_totalBytes = 0;
    bool m_byBytes = true;
};

void copyLocalFile(const QString &sourcePath, const QString &targetPath, int fileIndex, Progress &progress,
                   const CancellationToken &cancellation)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        throw downloadError(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()),
                            ModelDownloadError::Domain::File, 0);
    }
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly)) {
        throw TranscriptionError(
            QStringLiteral("The speech model could not be stored in %1 (%2).").arg(targetPath, target.errorString()));
    }
    const qint64 total = source.size();
    qint64 copied = 0;
    while (true) {
        cancellation.throwIfCancelled();
        const QByteArray block = source.read(copyBlockBytes);
        // An empty block means either the end of the file or a read error; only the error state
        // tells them apart.
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError) {
                throw downloadError(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()),
                                    ModelDownloadError::Domain::File, 0);
            }
            break;
        }
        if (target.write(block) != block.size()) {
            throw TranscriptionError(QStringLiteral("The speech model could not be stored in %1 (%2).")
                                         .arg(targetPath, target.errorString()));
        }
        copied += block.size();
        progress.update(fileIndex, copied, total);
    }
    // QFile buffers writes, so a full disk may show up only here. Leaving this to the destructor
    // would lose the error.
    if (!target.flush()) {
        throw TranscriptionError(
            QStringLiteral("The speech model could not be stored in %1 (%2).").arg(targetPath, target.errorString()));
    }
}

void fetchHttpFile(QNetworkAccessManager &network, const QUrl &address, const QString &targetPath, int fileIndex,
                   Progress &progress, const CancellationToken &cancellation, std::chrono::milliseconds transferTimeout)
{
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly)) {
        throw TranscriptionError(
            QStringLiteral("The speech model could not be stored in %1 (%2).").arg(targetPath, target.errorString()));
    }

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(transferTimeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));

    bool writeFailed = false;
    qint64 announced = -1;
    qint64 received = 0;
    // Writing each piece as it arrives keeps a large model out of memory. A failed write aborts
    // the reply, which ends the wait below instead of fetching the rest for nothing.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        const QByteArray bytes = reply->readAll();
        received += bytes.size();
        if (target.write(bytes) != bytes.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [&](qint64, qint64 total) {
        announced = total;
        progress.update(fileIndex, received, total);
    });
    const bool cancelled = waitForReply(*reply, cancellation);
    // Picks up bytes still buffered in the reply when the wait ends, so that they reach the file
    // and the count compared below.
    if (reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        received += rest.size();
        writeFailed = writeFailed || target.write(rest) != rest.size();
    }

    // Our own aborts, from a cancel or a failed write, have to be sorted out first. Past this
    // point a cancelled operation is taken to be a timeout.
    if (cancelled)
        throw TranscriptionCancelled();
    if (writeFailed) {
        throw TranscriptionError(
            QStringLiteral("The speech model could not be stored in %1 (%2).").arg(targetPath, target.errorString()));
    }
    QNetworkReply::NetworkError error = reply->error();
    // A transfer timeout surfaces as a cancelled operation that nobody here asked for.
    if (error == QNetworkReply::OperationCanceledError)
        error = QNetworkReply::TimeoutError;
    // The status is looked at before the network error because Qt reports an answer such as 404 as
    // an error too, and the status says more. It is 0 when no HTTP answer came.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
        throw downloadError(QStringLiteral("%1 answered HTTP %2").arg(address.toString()).arg(status),
                            ModelDownloadError::Domain::HttpStatus, status);
    }
    if (error != QNetworkReply::NoError) {
        throw downloadError(reply->errorString(), ModelDownloadError::Domain::Network, int(error));
    }
    // The announced total stays negative when the server gives no length; the comparison is then
    // skipped.
    if (announced >= 0 && received != announced) {
        throw downloadError(
            QStringLiteral("%1: %2 of %3 bytes arrived").arg(address.toString()).arg(received).arg(announced),
            ModelDownloadError::Domain::Incomplete, 0);
    }
    if (!target.flush()) {
        throw TranscriptionError(
            QStringLiteral("The speech model could not be stored in %1 (%2).").arg(targetPath, target.errorString()));
    }
}

void checkSizes(const QString &stagingFolder, const QList<ModelFile> &files)
{
    for (const ModelFile &file : files) {
        const QFileInfo info(QDir(stagingFolder).filePath(file.relativePath));
        if (!info.isFile()) {
            throw downloadError(QStringLiteral("%1 is missing").arg(file.relativePath),
                                ModelDownloadError::Domain::Incomplete, 0);
        }
        // A file without an expected size only has to exist.
        if (file.expectedBytes && info.size() != *file.expectedBytes) {
            throw downloadError(QStringLiteral("%1 has %2 bytes, expected %3")
                                    .arg(file.relativePath)
                                    .arg(info.size())
                                    .arg(*file.expectedBytes),
                                ModelDownloadError::Domain::Incomplete, 0);
        }
    }
}

// Removes the staging folder however the install ends, unless it was renamed into place.
class StagingFolder
{
public:
    explicit StagingFolder(QString path)
        : m_path(std::move(path))
    { }
    ~StagingFolder()
    {
        // The empty check is essential: QDir takes an empty path as the current working directory,
        // which would then be deleted.
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    const QString &path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

void removeStaleStagingFolders(const QFileInfo &destination)
{
    // The folder names start with a dot, so the listing needs the Hidden flag to see them.
    QDir parent = destination.dir();
    const QStringList stale = parent.entryList({ stagingPrefix(destination) + QLatin1Char('*') },
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : stale)
        QDir(parent.filePath(name)).removeRecursively();
}

} // namespace

QString ModelInstaller::install(const Request &request, const FractionCallback &onFraction,
                                const CancellationToken &cancellation)
{
    const QFileInfo destination(request.destinationFolder);
    for (const ModelFile &file : request.files) {
        if (!isSafeRelativePath(file.relativePath))
            throw TranscriptionError(QStringLiteral("The speech model lists an unusable file name."));
    }

    // Waits in steps of 50 ms so that a caller queued behind a long install can still be
    // cancelled. The lock is declared before the staging folder and therefore released after its
    // removal.
    std::unique_lock lock(installMutex(), std::defer_lock);
    while (!lock.try_lock_for(std::chrono::milliseconds(50)))
        cancellation.throwIfCancelled();
    cancellation.throwIfCancelled();

    // Asked only under the lock, so a caller that waited sees the finished install. It returns
    // without reporting any fraction.
    if (destination.exists())
        return destination.absoluteFilePath();

    if (!QDir().mkpath(destination.absolutePath())) {
        throw TranscriptionError(
            QStringLiteral("The models folder %1 could not be created.").arg(destination.absolutePath()));
    }
    // A crash during an earlier install can leave its staging folder behind; only this process installs now.
    removeStaleStagingFolders(destination);

    // Being a sibling of the destination keeps the final rename within one parent folder.
    StagingFolder staging(
        destination.dir().filePath(stagingPrefix(destination) + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!QDir().mkpath(staging.path())) {
        throw TranscriptionError(
            QStringLiteral("The models folder %1 could not be written.").arg(destination.absolutePath()));
    }

    const bool isLocal = request.source.isLocalFile();
    const QString scheme = request.source.scheme().toLower();
    if (!isLocal && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw downloadError(QStringLiteral("unsupported model source %1").arg(request.source.toString()),
                            ModelDownloadError::Domain::File, 0);
    }

    // Entries stay in the order of the request's files, because progress looks them up by file
    // index. Local files without a listed size are measured on disk, which keeps progress in
    // bytes.
    QList<qint64> sizes;
    for (const ModelFile &file : request.files) {
        if (file.expectedBytes)
            sizes.append(*file.expectedBytes);
        else if (isLocal)
            sizes.append(QFileInfo(fileAddress(request.source, file.relativePath).toLocalFile()).size());
        else
            sizes.append(-1);
    }
    Progress progress(sizes, onFraction);

    // Created on the calling thread, where the wait for each reply runs its event loop, and shared
    // by all the files.
    std::unique_ptr<QNetworkAccessManager> network;
    if (!isLocal)
        network = std::make_unique<QNetworkAccessManager>();

    for (int i = 0; i < request.files.size(); ++i) {
        cancellation.throwIfCancelled();
        const ModelFile &file = request.files[i];
        const QString targetPath = QDir(staging.path()).filePath(file.relativePath);
        // Needed for nested names such as "en-us/mdef". If it fails, opening the target file
        // reports it.
        QDir().mkpath(QFileInfo(targetPath).absolutePath());
        const QUrl address = fileAddress(request.source, file.relativePath);
        if (isLocal)
            copyLocalFile(address.toLocalFile(), targetPath, i, progress, cancellation);
        else
            fetchHttpFile(*network, address, targetPath, i, progress, cancellation, request.transferTimeout);
    }

    checkSizes(staging.path(), request.files);
    // Runs while the files are still in staging, so a check that throws leaves the destination
    // absent.
    if (request.check)
        request.check(staging.path());
    cancellation.throwIfCancelled();

    if (!QDir().rename(staging.path(), destination.absoluteFilePath())) {
        // Another process may have installed the same model meanwhile; its complete folder serves as well.
        if (QFileInfo::exists(destination.absoluteFilePath()))
            return destination.absoluteFilePath();
        throw TranscriptionError(
            QStringLiteral("The speech model could not be installed in %1.").arg(destination.absoluteFilePath()));
    }
    // From here the folder belongs to the destination, and the destructor must leave it alone.
    staging.release();
    if (onFraction)
        onFraction(1.0);
    return destination.absoluteFilePath();
}
