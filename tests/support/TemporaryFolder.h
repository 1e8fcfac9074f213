#pragma once

#include <QString>
#include <QTemporaryDir>

namespace QuilletTest {

// A folder that exists for one test and is removed with everything in it afterwards.
class TemporaryFolder
{
public:
    TemporaryFolder();

    QString path() const;
    // An absolute path inside the folder; the file is not created.
    QString filePath(const QString &relativePath) const;
    // Writes bytes to a file inside the folder (creating subfolders) and returns its absolute path.
    QString writeFile(const QString &relativePath, const QByteArray &contents) const;
    // Copies a file or a whole folder into this folder under relativePath and returns the new path.
    QString copyIn(const QString &sourcePath, const QString &relativePath) const;

private:
    QTemporaryDir m_directory;
};

} // namespace QuilletTest
