#pragma once

#include "ProjectReadOnlyError.h"

#include <QByteArray>
#include <QString>

#include <optional>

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
    // Why a change to the package at `packageRoot` could not be saved (its disk, its database file or its folder
    // cannot be written by this user); nothing when it can.
    virtual std::optional<ProjectReadOnlyError::Reason> writeRefusal(const QString &packageRoot) const;

    // The one way into a package for a path the package itself names (a stored relpath, media/<id>): the
    // absolute path of `relativePath` under `packageRoot`. A package may come from anyone, so an absolute path, a
    // ".." component, or a symbolic link anywhere along the way that resolves outside the package is refused with
    // QProjectBundleError::unsafeRelativePath; links that stay inside the package are fine.
    QString pathInPackage(const QString &packageRoot, const QString &relativePath) const;
    // The one way to remove anything inside a package: removes the file, folder or link at `relativePath`. A
    // link is removed itself, never what it points at; a folder's contents are removed without following the
    // links in it; and when a folder along the way resolves outside the package nothing is removed and
    // QProjectBundleError::unsafeRelativePath is thrown. Nothing at the path is not an error.
    void removeFromPackage(const QString &packageRoot, const QString &relativePath) const;
};
