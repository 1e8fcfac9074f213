#pragma once

#include "BrevaneDatabase.h"
#include "ProjectFileSystem.h"
#include "QProjectMeta.h"

#include <BrevaneModel/Project.h>

#include <QString>
#include <QUuid>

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
    // brings the database up to date.
    static QProjectBundle open(const QString &root,
                               const ProjectFileSystem &fileSystem = ProjectFileSystem::standard());

    // The package folder exactly as the caller passed it.
    QString rootURL() const { return m_root; }
    const BrevaneDatabase &database() const { return m_database; }
    const QProjectMeta &meta() const { return m_meta; }

    QString sqliteURL() const;
    QString metaURL() const;
    QString mediaRootURL() const;
    // media/<upper-case id> under the root; computed only, nothing is created or checked.
    QString mediaDirectory(const QUuid &recordingId) const;
    // The absolute path of a file named relative to the package root, such as a recording's originalRelpath.
    // The relative path comes from the package, which may have been handed over by anyone: an absolute path or
    // a ".." component is refused with QProjectBundleError::unsafeRelativePath instead of being followed.
    QString filePath(const QString &relativePath) const;

private:
    QProjectBundle(QString root, BrevaneDatabase database, QProjectMeta meta);

    QString m_root;
    BrevaneDatabase m_database;
    QProjectMeta m_meta;
};
