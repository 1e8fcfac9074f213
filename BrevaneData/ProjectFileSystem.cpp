#include "ProjectFileSystem.h"

#include "FileReplacement.h"
#include "FileSystemError.h"
#include "PackageLayout.h"
#include "QProjectBundleError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <optional>

#include <unistd.h>

namespace {

// Refuses what cannot name a place inside a package however the disk looks: empty, absolute, or climbing out.
void checkRelativeForm(const QString &relativePath)
{
    const QStringList components = relativePath.split(QLatin1Char('/'));
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || components.contains(QStringLiteral(".."))
        || QDir::cleanPath(relativePath) == QStringLiteral("."))
        throw QProjectBundleError::unsafeRelativePath(relativePath);
}

// Whether `path`, with every link along it resolved, lies at or under the package. Only the part of the path
// that exists can be resolved; what follows it cannot be a link yet.
bool resolvesInside(const QString &canonicalRoot, const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return false;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    // A dangling link resolves nowhere; treat it as leaving the package.
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    return resolved == canonicalRoot || resolved.startsWith(canonicalRoot + QLatin1Char('/'));
}

// The package folder with every link resolved; nothing while the package does not exist yet (the sample
// project installs its media before anything else is there), when no link inside it can exist either.
std::optional<QString> canonicalRootOf(const QString &packageRoot)
{
    const QString canonical = QFileInfo(packageRoot).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return canonical;
}

} // namespace

std::optional<ProjectReadOnlyError::Reason> ProjectFileSystem::writeRefusal(const QString &packageRoot) const
{
    if (QStorageInfo(packageRoot).isReadOnly())
        return ProjectReadOnlyError::Reason::readOnlyVolume;
    const QFileInfo database(QDir(packageRoot).filePath(PackageLayout::databaseFileName));
    if (database.exists() && !database.isWritable()) {
        const bool marked = database.ownerId() == uint(::geteuid()) && !database.permission(QFileDevice::WriteOwner);
        return marked ? ProjectReadOnlyError::Reason::databaseFileReadOnly : ProjectReadOnlyError::Reason::noPermission;
    }
    // SQLite writes its journal beside the database, so the folder must be writable too.
    if (!QFileInfo(packageRoot).isWritable())
        return ProjectReadOnlyError::Reason::noPermission;
    return std::nullopt;
}

const ProjectFileSystem &ProjectFileSystem::standard()
{
    static const ProjectFileSystem fileSystem;
    return fileSystem;
}

bool ProjectFileSystem::exists(const QString &path) const
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool ProjectFileSystem::isDirectory(const QString &path) const
{
    return QFileInfo(path).isDir();
}

void ProjectFileSystem::makePath(const QString &path) const
{
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw FileSystemError(QStringLiteral("The folder \"%1\" could not be created.").arg(path), path);
}

void ProjectFileSystem::writeFileAtomically(const QString &path, const QByteArray &contents) const
{
    if (const std::optional<QString> reason = replaceFileContents(path, contents))
        throw FileSystemError(QStringLiteral("The file \"%1\" could not be written (%2).").arg(path, *reason), path);
}

QByteArray ProjectFileSystem::readFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("The file \"%1\" could not be read (%2).").arg(path, file.errorString()),
                              path);
    return file.readAll();
}

void ProjectFileSystem::copyFile(const QString &from, const QString &to) const
{
    QFile source(from);
    if (!source.copy(to))
        throw FileSystemError(
            QStringLiteral("The file \"%1\" could not be copied to \"%2\" (%3).").arg(from, to, source.errorString()),
            to);
}

void ProjectFileSystem::removeRecursively(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        throw FileSystemError(QStringLiteral("\"%1\" could not be removed.").arg(path), path);
}

QString ProjectFileSystem::pathInPackage(const QString &packageRoot, const QString &relativePath) const
{
    checkRelativeForm(relativePath);
    const QString path = QDir(packageRoot).filePath(relativePath);
    const std::optional<QString> root = canonicalRootOf(packageRoot);
    if (root && !resolvesInside(*root, path))
        throw QProjectBundleError::unsafeRelativePath(relativePath);
    return path;
}

void ProjectFileSystem::removeFromPackage(const QString &packageRoot, const QString &relativePath) const
{
    checkRelativeForm(relativePath);
    const QString path = QDir::cleanPath(QDir(packageRoot).filePath(relativePath));
    // The entry itself may be a link pointing anywhere: removeRecursively removes the link, not its target. The
    // folder holding it must really be inside the package, or "inside" would be somewhere else on the disk.
    const std::optional<QString> root = canonicalRootOf(packageRoot);
    if (!root)
        return;
    if (!resolvesInside(*root, QFileInfo(path).absolutePath()))
        throw QProjectBundleError::unsafeRelativePath(relativePath);
    removeRecursively(path);
}
