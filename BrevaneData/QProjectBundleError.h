#pragma once

#include "BrevaneDataError.h"

#include <QStringList>

// Why a project package could not be created or opened. `path` is always the package folder's absolute path.
class QProjectBundleError : public BrevaneDataError
{
public:
    enum class Case {
        bundleAlreadyExists = 1,
        metaFileMissing,
        metaFileCorrupt,
        unsupportedSchemaVersion,
        // The package holds meta.json but no database: opening it must not pass off an empty project as the
        // researcher's study.
        databaseFileMissing,
        // A path stored in the package would lead outside it.
        unsafeRelativePath,
        // Nothing at all is at the path: the project was moved, renamed or deleted.
        bundleNotFound,
        // project.sqlite holds no bytes (an interrupted copy or sync leaves this): opening it would pass off an
        // empty project as the study.
        databaseFileEmpty,
        // SQLite could not read project.sqlite; `reason` holds SQLite's own words.
        databaseUnreadable,
        // Another process holds the package's lock; `reason` says which, when its lock file tells.
        openElsewhere,
        // The package cannot be written, and its database lacks a migration that reading it needs; `reason` holds
        // why it cannot be written.
        readOnlyNeedsUpdate,
        // The database lacks tables or columns the store reads; `reason` names them.
        databaseIncomplete,
        // The open was given up while the database was being brought up to date; the package is as it was, or
        // brought part of the way, and opens normally next time.
        openStopped,
    };

    static QProjectBundleError bundleAlreadyExists(const QString &path);
    static QProjectBundleError metaFileMissing(const QString &path);
    static QProjectBundleError metaFileCorrupt(const QString &path, const QString &reason);
    static QProjectBundleError unsupportedSchemaVersion(qint64 found, qint64 supported);
    static QProjectBundleError databaseFileMissing(const QString &path);
    static QProjectBundleError unsafeRelativePath(const QString &relativePath);
    static QProjectBundleError bundleNotFound(const QString &path);
    static QProjectBundleError databaseFileEmpty(const QString &path);
    // `damaged`: SQLite found no database, or a corrupt one, in the file (rather than failing to read it).
    static QProjectBundleError databaseUnreadable(const QString &path, const QString &reason, bool damaged);
    // `holder` names the other process ("process 4242 on host ward-pc"), or is empty when unknown.
    static QProjectBundleError openElsewhere(const QString &path, const QString &holder);
    // `readOnly` is the sentence saying why the package cannot be written (ProjectReadOnlyError's).
    static QProjectBundleError readOnlyNeedsUpdate(const QString &path, const QString &readOnly);
    // `missing` names what is missing, as BrevaneSchema::missingParts does.
    static QProjectBundleError databaseIncomplete(const QString &path, const QStringList &missing);
    static QProjectBundleError openStopped(const QString &path);

    Case errorCase() const { return m_case; }
    QString path() const { return m_path; }
    QString reason() const { return m_reason; }
    qint64 found() const { return m_found; }
    qint64 supported() const { return m_supported; }

    friend bool operator==(const QProjectBundleError &left, const QProjectBundleError &right);

private:
    QProjectBundleError(Case errorCase, const QString &message, const QString &path, const QString &reason,
                        qint64 found, qint64 supported);

    Case m_case;
    QString m_path;
    QString m_reason;
    qint64 m_found = 0;
    qint64 m_supported = 0;
};
