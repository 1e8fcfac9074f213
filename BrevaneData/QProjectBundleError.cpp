/*
 * Builds the errors for creating or opening a package. Each factory fixes the case, words the
 * complete sentence for the user and passes the bare facts (path, reason, version numbers) through
 * the one private constructor. Facts a case does not have stay empty or 0, so a handler should
 * look at errorCase() before it relies on them. The sentence goes to the base class, while the
 * facts stay here for the accessors and for comparison.
 */
#include "QProjectBundleError.h"

// Only the message reaches BrevaneDataError; the remaining arguments are stored unchanged and
// nothing checks that they fit the case, which is left to the factories.
QProjectBundleError::QProjectBundleError(Case errorCase, const QString &message, const QString &path,
                                         const QString &reason, qint64 found, qint64 supported)
    : BrevaneDataError(message)
    , m_case(errorCase)
    , m_path(path)
    , m_reason(reason)
    , m_found(found)
    , m_supported(supported)
{ }

QProjectBundleError QProjectBundleError::bundleAlreadyExists(const QString &path)
{
    // The path is joined with + instead of arg(), so a percent sign in a folder name is plain text
    // and cannot be taken for a placeholder.
    return QProjectBundleError(Case::bundleAlreadyExists,
                               QStringLiteral("A project already exists at ") + path + QLatin1Char('.'), path, {}, 0,
                               0);
}

QProjectBundleError QProjectBundleError::metaFileMissing(const QString &path)
{
    return QProjectBundleError(
        Case::metaFileMissing,
        path + QStringLiteral(" is missing meta.json, so it cannot be opened as a Brevane project."), path, {}, 0, 0);
}

QProjectBundleError QProjectBundleError::metaFileCorrupt(const QString &path, const QString &reason)
{
    // The reason stands in brackets in the middle of the sentence, so it has to be a fragment
    // without a full stop, as the texts thrown by QProjectMeta::fromFileText are. It is also kept
    // by itself for reason().
    return QProjectBundleError(Case::metaFileCorrupt,
                               path + QStringLiteral("'s meta.json could not be read (") + reason
                                   + QStringLiteral("), so it cannot be opened as a Brevane project."),
                               path, reason, 0, 0);
}

QProjectBundleError QProjectBundleError::unsupportedSchemaVersion(qint64 found, qint64 supported)
{
    // The first arg() fills %1 and the second %2, so found must come before supported: found 3 and
    // supported 1 read "schema 3" and "schema 1". This case carries the two numbers and leaves
    // path() empty.
    return QProjectBundleError(Case::unsupportedSchemaVersion,
                               QStringLiteral("This project was created by a newer version of Brevane (schema %1) "
                                              "than this build supports (schema %2). Update Brevane to open it.")
                                   .arg(found)
                                   .arg(supported),
                               {}, {}, found, supported);
}

QProjectBundleError QProjectBundleError::databaseFileMissing(const QString &path)
{
    return QProjectBundleError(
        Case::databaseFileMissing,
        path + QStringLiteral(" is missing project.sqlite, so it cannot be opened as a Brevane project."), path, {}, 0,
        0);
}

QProjectBundleError QProjectBundleError::unsafeRelativePath(const QString &relativePath)
{
    // Here path() returns the relative path as it was handed in, not the package folder, so the
    // offending entry can be identified.
    return QProjectBundleError(Case::unsafeRelativePath,
                               QStringLiteral("The project refers to the file \"") + relativePath
                                   + QStringLiteral("\", which lies outside the project, so it cannot be used."),
                               relativePath, {}, 0, 0);
}

QProjectBundleError QProjectBundleError::bundleNotFound(const QString &path)
{
    return QProjectBundleError(Case::bundleNotFound,
                               QStringLiteral("The project %1 was not found. It may have been moved, renamed or "
                                              "deleted.")
                                   .arg(path),
                               path, {}, 0, 0);
}

QProjectBundleError QProjectBundleError::databaseFileEmpty(const QString &path)
{
    return QProjectBundleError(Case::databaseFileEmpty,
                               QStringLiteral("The project %1 cannot be opened because its database (project.sqlite) "
                                              "is empty. An interrupted copy or sync leaves it like this; open the "
                                              "project from a complete copy or backup.")
                                   .arg(path),
                               path, {}, 0, 0);
}

QProjectBundleError QProjectBundleError::databaseUnreadable(const QString &path, const QString &reason, bool damaged)
{
    // The flag only chooses the wording of the message. It is not stored, so a handler cannot ask
    // for it later.
    const QString problem
        = damaged ? QStringLiteral("is damaged or is not a project database") : QStringLiteral("could not be read");
    // The three texts go into a single arg() call, which replaces all placeholders in one pass.
    // With chained calls, a path or SQLite message containing "%2" would be filled in by the next
    // call.
    return QProjectBundleError(Case::databaseUnreadable,
                               QStringLiteral("The project %1 cannot be opened because its database (project.sqlite) "
                                              "%2. (SQLite: %3)")
                                   .arg(path, problem, reason),
                               path, reason, 0, 0);
}

QProjectBundleError QProjectBundleError::openElsewhere(const QString &path, const QString &holder)
{
    // The holder brings its own leading space and brackets, so an unknown one leaves no gap: "is
    // open elsewhere. Close it there" against "is open elsewhere (process 4242 on host ward-pc).
    // Close it there".
    const QString by = holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder);
    return QProjectBundleError(Case::openElsewhere,
                               QStringLiteral("The project %1 is open elsewhere%2. Close it there, then open it "
                                              "again.")
                                   .arg(path, by),
                               path, holder, 0, 0);
}

QProjectBundleError QProjectBundleError::readOnlyNeedsUpdate(const QString &path, const QString &readOnly)
{
    // The read-only text opens the message and the rest continues after a space, so it must be a
    // finished sentence with its full stop. The path is not added to the wording here; it is
    // available from path().
    return QProjectBundleError(Case::readOnlyNeedsUpdate,
                               readOnly
                                   + QStringLiteral(" It was made by an earlier version and has to be updated before "
                                                    "it can be opened, which changes its files. Copy the project to a "
                                                    "folder you can write to and open it once there."),
                               path, readOnly, 0, 0);
}

QProjectBundleError QProjectBundleError::databaseIncomplete(const QString &path, const QStringList &missing)
{
    // The same joined text serves the message and reason(): two missing parts a and b give "it
    // lacks a, b". The sentence needs at least one name to make sense.
    const QString lacks = missing.join(QStringLiteral(", "));
    return QProjectBundleError(Case::databaseIncomplete,
                               QStringLiteral("The project %1 cannot be opened because its database (project.sqlite) "
                                              "is damaged: it lacks %2. Open the project from a complete copy or "
                                              "backup.")
                                   .arg(path, lacks),
                               path, lacks, 0, 0);
}

bool operator==(const QProjectBundleError &left, const QProjectBundleError &right)
{
    // The message is not compared. Two databaseUnreadable errors with the same path and reason are
    // therefore equal even if one was made with damaged set and the other without.
    return left.m_case == right.m_case && left.m_path == right.m_path && left.m_reason == right.m_reason
        && left.m_found == right.m_found && left.m_supported == right.m_supported;
}

QProjectBundleError QProjectBundleError::openStopped(const QString &path)
{
    return QProjectBundleError(Case::openStopped,
                               QStringLiteral("Opening ") + path
                                   + QStringLiteral(" was stopped before its database was up to date."),
                               path, {}, 0, 0);
}
