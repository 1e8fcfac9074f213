#include "ProjectFileSystem.h"

#include "FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        throw FileSystemError(QStringLiteral("The file \"%1\" could not be written (%2).").arg(path, file.errorString()),
                              path);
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
