#pragma once

#include "BrevaneDataError.h"

// A project whose files cannot be written: refused changes say this instead of SQLite's "attempt to write a
// readonly database", and the project window says it while such a project is open. The message names the
// project and why it cannot be written.
class ProjectReadOnlyError : public BrevaneDataError
{
public:
    enum class Reason {
        databaseFileReadOnly = 1, // project.sqlite is marked read-only
        noPermission, // the files or the folder belong to someone else, or keep this user out
        readOnlyVolume, // the disk or share holding the package is mounted read-only
        unknown, // SQLite refused the write and the files do not tell why
    };

    // `packagePath` is the package folder.
    ProjectReadOnlyError(const QString &packagePath, Reason reason);

    QString path() const { return m_path; }
    Reason reason() const { return m_reason; }

private:
    QString m_path;
    Reason m_reason;
};
