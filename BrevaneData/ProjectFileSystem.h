#pragma once

#include <QByteArray>
#include <QString>

// The file-system access a project package needs. The standard one works on the real disk; a test passes one
// that fails at a chosen step to see what a package does then. Every failing operation throws FileSystemError.
class ProjectFileSystem
{
public:
    virtual ~ProjectFileSystem() = default;

    static const ProjectFileSystem &standard();

    // Whether anything (file, folder, even a dangling link) is at the path.
    virtual bool exists(const QString &path) const;
    virtual bool isDirectory(const QString &path) const;
    // Creates the folder with any missing parents; an existing folder is fine.
    virtual void makePath(const QString &path) const;
    // Writes the whole file under its name or leaves the previous state: never a half-written file.
    virtual void writeFileAtomically(const QString &path, const QByteArray &contents) const;
    virtual QByteArray readFile(const QString &path) const;
    virtual void copyFile(const QString &from, const QString &to) const;
    // Removes a file, or a folder with everything in it; nothing at the path is not an error.
    virtual void removeRecursively(const QString &path) const;
};
