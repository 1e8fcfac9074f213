#include "QProjectBundle.h"

#include "BrevaneSchema.h"
#include "ColumnText.h"
#include "PackageLayout.h"
#include "QProjectBundleError.h"
#include "SqliteError.h"

#include <BrevaneModel/CancellationToken.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <sqlite3.h>

namespace {

using PackageLayout::databaseFileName;
using PackageLayout::lockFileName;
using PackageLayout::mediaFolderName;
using PackageLayout::metaFileName;

// The form errors name a package by: absolute, without a trailing separator.
QString reportedPath(const QString &root)
{
    return QDir::cleanPath(QFileInfo(root).absoluteFilePath());
}

QString joined(const QString &root, const QString &name)
{
    return QDir(root).filePath(name);
}

// The outermost folder a makePath of `path` will create, or nothing when its parent exists already.
QString outermostMissingFolder(const QString &path, const ProjectFileSystem &fileSystem)
{
    QString outermost = path;
    QString parent = QFileInfo(outermost).absolutePath();
    while (parent != outermost && !fileSystem.exists(parent)) {
        outermost = parent;
        parent = QFileInfo(outermost).absolutePath();
    }
    return outermost;
}

// A new database receives eleven migrations, each committed on its own. Syncing each commit to disk would make
// creating a project take a quarter of a second for no gain: until meta.json exists the folder is no project,
// and a failed create removes it. The one write that follows (the project header) runs with the connection's
// usual syncing again, and its commit flushes every page the migrations wrote.
std::shared_ptr<DatabaseQueue> migratedNewDatabase(const QString &path)
{
    auto queue = std::make_shared<DatabaseQueue>(path);
    const QByteArray usualSynchronous = queue->inDatabase([](SqliteConnection &db) {
        SqliteStatement current = db.prepare("PRAGMA synchronous");
        current.step();
        const QByteArray level = QByteArray::number(current.integer(0));
        db.execute("PRAGMA synchronous = OFF");
        return level;
    });
    BrevaneDatabase::migrator().migrate(*queue);
    queue->inDatabase([&](SqliteConnection &db) { db.execute("PRAGMA synchronous = " + usualSynchronous); });
    queue->recordChanges();
    return queue;
}

// The package's lock, shared by every handle of this process on it: a process that opens its own package again
// (the window reopening it) must not lock itself out, while any other process is turned away. `onTaken` runs when
// this process takes the lock, before any other handle of this process can have it.
//
// The holders are counted beside the lock file under one mutex, and the last one lets the file go under it too. A
// handle let go on one thread while another opens the same package (a given-up open's result dropped just as the
// next open of it starts) must never leave that open finding this process's own lock file and taking it for
// another's.
std::shared_ptr<QLockFile> lockPackage(const QString &path, const std::function<void()> &onTaken = {})
{
    struct Held
    {
        std::unique_ptr<QLockFile> file;
        int holders = 0;
    };
    static std::mutex mutex;
    static std::map<QString, Held> held;
    const std::lock_guard guard(mutex);
    const QString key = QFileInfo(path).canonicalFilePath();
    const auto holderOf = [&key](Held &lock) {
        ++lock.holders;
        return std::shared_ptr<QLockFile>(lock.file.get(), [key](QLockFile *) {
            const std::lock_guard letGo(mutex);
            const auto found = held.find(key);
            if (found != held.end() && --found->second.holders == 0)
                held.erase(found);
        });
    };
    if (const auto found = held.find(key); found != held.end())
        return holderOf(found->second);

    auto lock = std::make_unique<QLockFile>(joined(path, lockFileName));
    // A project stays open for hours: only a holder that has ended (QLockFile checks the process on this host)
    // makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host;
            QString application;
            QString holder;
            if (lock->getLockInfo(&pid, &host, &application)) {
                holder = QStringLiteral("process %1").arg(pid);
                if (!application.isEmpty())
                    holder = application + QStringLiteral(", ") + holder;
                if (!host.isEmpty())
                    holder += QStringLiteral(" on ") + host;
            }
            throw QProjectBundleError::openElsewhere(reportedPath(path), holder);
        }
        // A package on read-only media cannot hold a lock file; nothing else can write to it either, so it
        // opens without one.
        return nullptr;
    }
    if (onTaken)
        onTaken();
    return holderOf(held[key] = Held { std::move(lock), 0 });
}

// The folders of media/ named as a recording's own (media/<upper-case id>), relative to the package root. A link is
// not one of them, whatever its name: what it points at is not the package's.
QStringList recordingMediaFolders(const QString &root)
{
    QString mediaRoot;
    try {
        mediaRoot = ProjectFileSystem::standard().pathInPackage(root, mediaFolderName);
    } catch (const QProjectBundleError &) {
        return {};
    }
    QStringList folders;
    const QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden;
    for (const QString &name : QDir(mediaRoot).entryList(filters)) {
        const QString relativePath = mediaFolderName + QLatin1Char('/') + name;
        const std::optional<QUuid> id = ColumnText::uuid(name.toStdString());
        if (id && PackageLayout::mediaFolderRelpath(*id) == relativePath)
            folders.append(relativePath);
    }
    return folders;
}

// Removes the folders of `found` that no recording names: an import copies its file before it stores the
// recording's row, and a process that ended during the copy (a quit that could not wait for a stalled share, a
// crash) leaves the copy behind with nothing to show or remove it. `found` was listed as this process took the
// package, while no handle of it could be importing, so no import under way can lose its folder here.
void removeLeftoverMedia(const QProjectBundle &bundle, const QStringList &found, const ProjectFileSystem &fileSystem)
{
    if (found.isEmpty())
        return;
    QSet<QString> named;
    try {
        for (const Recording &recording : bundle.database().fetchAllRecordings()) {
            named.insert(PackageLayout::mediaFolderRelpath(recording.id));
            // A row whose stored path names another folder of media/ keeps that one too.
            const QStringList components = QDir::cleanPath(recording.originalRelpath).split(QLatin1Char('/'));
            if (components.size() > 2)
                named.insert(components[0] + QLatin1Char('/') + components[1]);
        }
    } catch (const std::exception &) {
        // Without the rows nothing is known to be left over.
        return;
    }
    for (const QString &folder : found) {
        if (named.contains(folder))
            continue;
        try {
            bundle.removeFromPackage(folder, fileSystem);
        } catch (const std::exception &) {
            // Disk space, not data: the next open tries again.
        }
    }
}

// The package's one connection, shared by every handle of this process on it, as its lock is: a transcription
// that outlives its window and the window that opens the package again write through the same serial connection,
// so they never wait on each other as two connections would, and every write is reported to whoever listens.
// A new package's file is always new: a connection left from a package deleted at the same place is not reused.
// Nor is one of the other mode: a package opened read-only, made writable and opened again must be written, and
// one that became read-only must refuse changes for the reason the window now shows.
std::shared_ptr<DatabaseQueue> sharedDatabase(const QString &databasePath, bool isNew,
                                              const std::optional<ProjectReadOnlyError> &readOnly,
                                              const std::function<std::shared_ptr<DatabaseQueue>()> &connect)
{
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<DatabaseQueue>> open;
    const std::lock_guard guard(mutex);
    const QFileInfo file(databasePath);
    const QString key = QDir(file.absolutePath()).canonicalPath() + QLatin1Char('/') + file.fileName();
    if (!isNew) {
        std::shared_ptr<DatabaseQueue> shared = open[key].lock();
        const auto reasonOf = [](const std::optional<ProjectReadOnlyError> &refusal) {
            return refusal ? std::optional(refusal->reason()) : std::nullopt;
        };
        if (shared && reasonOf(shared->readOnly()) == reasonOf(readOnly))
            return shared;
    }
    std::shared_ptr<DatabaseQueue> queue = connect();
    open[key] = queue;
    return queue;
}

// A database that lacks a table or column its migrations made would open and then fail its first read, or fail
// migrating, in SQLite's words ("no such table: segment"): refuse it, saying what is missing.
void requireCompleteSchema(DatabaseQueue &queue, const QString &path)
{
    const QStringList missing = BrevaneSchema::missingParts(queue);
    if (!missing.isEmpty())
        throw QProjectBundleError::databaseIncomplete(path, missing);
}

std::shared_ptr<DatabaseQueue> openedForWriting(const QString &path, const QString &databasePath,
                                                const CancellationToken *stop)
{
    auto queue = std::make_shared<DatabaseQueue>(databasePath, SqliteConnection::OpenMode::ExistingOnly);
    requireCompleteSchema(*queue, path);
    BrevaneDatabase::migrator().migrate(*queue, stop);
    // Once more on the whole schema, for a file whose record of migrations was itself damaged.
    requireCompleteSchema(*queue, path);
    queue->recordChanges();
    return queue;
}

// A package that cannot be written cannot be migrated either. Migrations that only add lookups can wait, since
// reads give the same rows without them, only slower; one that changes the tables cannot.
std::shared_ptr<DatabaseQueue> openedForReading(const QString &path, const QString &databasePath,
                                                const ProjectReadOnlyError &readOnly)
{
    auto queue = std::make_shared<DatabaseQueue>(databasePath, readOnly);
    requireCompleteSchema(*queue, path);
    if (!BrevaneDatabase::migrator().pendingSchemaChanges(*queue).isEmpty())
        throw QProjectBundleError::readOnlyNeedsUpdate(path, readOnly.message());
    queue->recordChanges();
    return queue;
}

// An interrupted copy or sync leaves project.sqlite with no bytes at all; SQLite would take that for a new,
// empty database. Its write-ahead log could still hold the pages, so only a file without one counts as empty.
bool isEmptyDatabaseFile(const QString &databasePath)
{
    const QFileInfo log(databasePath + QStringLiteral("-wal"));
    return QFileInfo(databasePath).size() == 0 && (!log.exists() || log.size() == 0);
}

} // namespace

QProjectBundle::QProjectBundle(QString root, BrevaneDatabase database, QProjectMeta meta,
                               std::shared_ptr<QLockFile> lock, std::optional<ProjectReadOnlyError> readOnly)
    : m_root(std::move(root))
    , m_lock(std::move(lock))
    , m_database(std::move(database))
    , m_meta(std::move(meta))
    , m_readOnly(std::move(readOnly))
{ }

QProjectBundle QProjectBundle::create(const QString &root, const Project &project, const QString &appVersion,
                                      const ProjectFileSystem &fileSystem)
{
    const QString path = reportedPath(root);
    if (fileSystem.exists(path))
        throw QProjectBundleError::bundleAlreadyExists(path);

    const QString madeFolder = outermostMissingFolder(path, fileSystem);
    try {
        fileSystem.makePath(path);
        std::shared_ptr<QLockFile> lock = lockPackage(path);
        fileSystem.makePath(joined(path, mediaFolderName));
        const QString databasePath = joined(path, databaseFileName);
        BrevaneDatabase database = BrevaneDatabase::asIs(
            sharedDatabase(databasePath, true, std::nullopt, [&] { return migratedNewDatabase(databasePath); }));
        database.saveProject(project);
        QProjectMeta meta { currentQProjectSchemaVersion, appVersion, QDateTime::currentDateTimeUtc() };
        fileSystem.writeFileAtomically(joined(path, metaFileName), meta.fileText());
        return QProjectBundle(root, std::move(database), std::move(meta), std::move(lock));
    } catch (...) {
        // The database connection of the failed attempt is closed by now; take back every folder and file this
        // call made, so the researcher can retry at the same place.
        try {
            fileSystem.removeRecursively(madeFolder);
        } catch (...) { }
        throw;
    }
}

QProjectBundle QProjectBundle::open(const QString &root, const ProjectFileSystem &fileSystem,
                                    const CancellationToken *stop)
{
    const QString path = reportedPath(root);
    if (!fileSystem.exists(path))
        throw QProjectBundleError::bundleNotFound(path);
    const QString metaPath = joined(path, metaFileName);
    if (!fileSystem.exists(metaPath))
        throw QProjectBundleError::metaFileMissing(path);
    QStringList mediaFoldersAtLock;
    std::shared_ptr<QLockFile> lock = lockPackage(path, [&] { mediaFoldersAtLock = recordingMediaFolders(path); });

    QProjectMeta meta;
    try {
        if (fileSystem.isDirectory(metaPath))
            throw std::invalid_argument("meta.json is a folder, not a file");
        meta = QProjectMeta::fromFileText(fileSystem.readFile(metaPath));
    } catch (const std::exception &error) {
        throw QProjectBundleError::metaFileCorrupt(path, QString::fromUtf8(error.what()));
    }
    if (meta.schemaVersion > currentQProjectSchemaVersion)
        throw QProjectBundleError::unsupportedSchemaVersion(meta.schemaVersion, currentQProjectSchemaVersion);

    // Connecting would create an empty database in place of a lost one, and the researcher would find an empty
    // project instead of being told that the study's data is missing.
    const QString databasePath = joined(path, databaseFileName);
    if (!fileSystem.exists(databasePath))
        throw QProjectBundleError::databaseFileMissing(path);
    if (isEmptyDatabaseFile(databasePath))
        throw QProjectBundleError::databaseFileEmpty(path);
    // A package that cannot be written opens for reading: SQLite would otherwise open it all the same and fail
    // each change later in its own words.
    std::optional<ProjectReadOnlyError> readOnly;
    if (const std::optional<ProjectReadOnlyError::Reason> refusal = fileSystem.writeRefusal(path))
        readOnly = ProjectReadOnlyError(path, *refusal);
    try {
        BrevaneDatabase database = BrevaneDatabase::asIs(sharedDatabase(databasePath, false, readOnly, [&] {
            return readOnly ? openedForReading(path, databasePath, *readOnly)
                            : openedForWriting(path, databasePath, stop);
        }));
        QProjectBundle bundle(root, std::move(database), std::move(meta), std::move(lock), std::move(readOnly));
        if (!bundle.readOnly())
            removeLeftoverMedia(bundle, mediaFoldersAtLock, fileSystem);
        return bundle;
    } catch (const SqliteError &error) {
        if (stop && stop->isCancelled())
            throw QProjectBundleError::openStopped(path);
        const bool damaged = error.resultCode() == SQLITE_NOTADB || error.resultCode() == SQLITE_CORRUPT;
        throw QProjectBundleError::databaseUnreadable(path, error.message(), damaged);
    }
}

QString QProjectBundle::sqliteURL() const
{
    return joined(m_root, databaseFileName);
}

QString QProjectBundle::metaURL() const
{
    return joined(m_root, metaFileName);
}

QString QProjectBundle::mediaRootURL() const
{
    return joined(m_root, mediaFolderName);
}

QString QProjectBundle::mediaDirectory(const QUuid &recordingId) const
{
    return joined(m_root, PackageLayout::mediaFolderRelpath(recordingId));
}

QString QProjectBundle::filePath(const QString &relativePath) const
{
    return ProjectFileSystem::standard().pathInPackage(m_root, relativePath);
}

void QProjectBundle::removeFromPackage(const QString &relativePath, const ProjectFileSystem &fileSystem) const
{
    fileSystem.removeFromPackage(m_root, relativePath);
}
