#pragma once

#include "BrevaneDatabase.h"
#include "ProjectFileSystem.h"
#include "QProjectMeta.h"

#include <BrevaneModel/Project.h>

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class CancellationToken;
class QLockFile;

// The handle of one open project package: a folder holding meta.json, project.sqlite and media/<recording id>/.
// It is a value: copies share the one database connection, which closes when the last copy is gone, and
// closing a project is dropping its handle.
class QProjectBundle
{
public:
    // Makes a new package at `root` (missing parent folders included), stores the project header and writes
    // meta.json last, so a folder without meta.json is never a complete package. When a step fails, everything
    // the call made is removed again so that the same create can simply be retried.
    static QProjectBundle create(const QString &root, const Project &project, const QString &appVersion,
                                 const ProjectFileSystem &fileSystem = ProjectFileSystem::standard());
    // Opens an existing package: checks meta.json and its schema version before the database is touched, then
    // brings the database up to date. The package's lock is held while any copy of the handle lives: another
    // process opening it meanwhile is refused with openElsewhere (a lock left by a process that has ended is
    // taken over); further opens in this process share it. A missing, empty or unreadable database is refused
    // before anything in the package changes, and so is one that lacks tables or columns the store reads
    // (databaseIncomplete). A package that cannot be written is never migrated: it opens for reading when the
    // migrations it lacks only add lookups, and is refused with readOnlyNeedsUpdate when reading it needs more.
    // Handles of one mode share a connection; opening again after the package became writable or read-only
    // gives a connection of the new mode. Once `stop` is cancelled, bringing the database up to date stops within
    // moments at a safe point (the update under way rolls back, those before it stay) and openStopped is thrown.
    // An open that takes the lock for this process removes what imports cut off left: the folders media/<id> of
    // no recording that were there as it took it. A package that cannot be written is left as it is.
    static QProjectBundle open(const QString &root, const ProjectFileSystem &fileSystem = ProjectFileSystem::standard(),
                               const CancellationToken *stop = nullptr);

    // The package folder exactly as the caller passed it.
    QString rootURL() const { return m_root; }
    const BrevaneDatabase &database() const { return m_database; }
    const QProjectMeta &meta() const { return m_meta; }
    // Set when the package cannot be written (its disk, its database or its folder): the project opens for
    // reading, and every change is refused with this error.
    const std::optional<ProjectReadOnlyError> &readOnly() const { return m_readOnly; }

    QString sqliteURL() const;
    QString metaURL() const;
    QString mediaRootURL() const;
    // media/<upper-case id> under the root; computed only, nothing is created or checked.
    QString mediaDirectory(const QUuid &recordingId) const;
    // The absolute path of a file named relative to the package root, such as a recording's originalRelpath.
    // The relative path comes from the package, which may have been handed over by anyone: an absolute path, a
    // ".." component or a link that resolves outside the package is refused with
    // QProjectBundleError::unsafeRelativePath instead of being followed (ProjectFileSystem::pathInPackage).
    QString filePath(const QString &relativePath) const;
    // Removes a file or folder of the package, such as a recording's media/<id>, without ever following a link
    // out of it (ProjectFileSystem::removeFromPackage). Every removal inside a package goes through here.
    void removeFromPackage(const QString &relativePath,
                           const ProjectFileSystem &fileSystem = ProjectFileSystem::standard()) const;

private:
    QProjectBundle(QString root, BrevaneDatabase database, QProjectMeta meta, std::shared_ptr<QLockFile> lock,
                   std::optional<ProjectReadOnlyError> readOnly = std::nullopt);

    QString m_root;
    // Declared before the database so that the connection closes before the lock is given up.
    std::shared_ptr<QLockFile> m_lock;
    BrevaneDatabase m_database;
    QProjectMeta m_meta;
    std::optional<ProjectReadOnlyError> m_readOnly;
};
