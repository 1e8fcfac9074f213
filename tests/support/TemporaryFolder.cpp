/*
 * Creates a unique directory through QTemporaryDir and fills it with written or copied files. It
 * throws std::runtime_error when the directory, a write or a file copy fails, so a broken setup
 * stops the test early. Parent folders are created before a file is placed in them.
 */
#include "TemporaryFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace QuilletTest {

namespace {

void copyRecursively(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (!info.isDir()) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so an existing target file throws, as does a missing
        // source.
        if (!QFile::copy(source, target))
            throw std::runtime_error("could not copy " + source.toStdString());
        // A copy takes over the source's permissions, so one made from a read-only file would stay
        // unwritable without this.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        return;
    }
    QDir().mkpath(target);
    const QDir sourceDir(source);
    // Hidden entries are copied too; leaving out "." and ".." keeps the recursion from looping.
    const auto entries = sourceDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries)
        copyRecursively(sourceDir.filePath(entry), QDir(target).filePath(entry));
}

} // namespace

TemporaryFolder::TemporaryFolder()
{
    if (!m_directory.isValid())
        throw std::runtime_error("could not create a temporary folder");
}

QString TemporaryFolder::path() const
{
    return m_directory.path();
}

QString TemporaryFolder::filePath(const QString &relativePath) const
{
    return m_directory.filePath(relativePath);
}

QString TemporaryFolder::writeFile(const QString &relativePath, const QByteArray &contents) const
{
    const QString target = filePath(relativePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        throw std::runtime_error("could not write " + target.toStdString());
    return target;
}

QString TemporaryFolder::copyIn(const QString &sourcePath, const QString &relativePath) const
{
    const QString target = filePath(relativePath);
    copyRecursively(sourcePath, target);
    return target;
}

} // namespace QuilletTest
