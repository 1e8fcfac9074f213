/*
 * Picks the sentence for a refusal's reason and hands it to the base class as the message, keeping
 * the path and reason beside it for callers that must tell the cases apart.
 */
#include "ProjectReadOnlyError.h"

#include <QFileInfo>

namespace {

// `packagePath` must not end in a slash, or fileName() is empty: "/data/Study.qproj" is shown as
// "Study.qproj".
QString describe(const QString &packagePath, ProjectReadOnlyError::Reason reason)
{
    // The folder's own name, as the file manager shows it: the title stored inside may differ.
    const QString folder = QFileInfo(packagePath).fileName();
    switch (reason) {
    case ProjectReadOnlyError::Reason::databaseFileReadOnly:
        return QStringLiteral("\u201C%1\u201D is read-only: its database file (project.sqlite) is marked read-only, "
                              "so changes to this project can't be saved.")
            .arg(folder);
    case ProjectReadOnlyError::Reason::noPermission:
        return QStringLiteral("\u201C%1\u201D is read-only: you don't have permission to change its files, so "
                              "changes to this project can't be saved.")
            .arg(folder);
    case ProjectReadOnlyError::Reason::readOnlyVolume:
        return QStringLiteral("\u201C%1\u201D is read-only: the disk it is on is mounted read-only, so changes to "
                              "this project can't be saved.")
            .arg(folder);
    // Leaves the switch for the general sentence below, which also covers a value outside the
    // enum, so every path returns a message.
    case ProjectReadOnlyError::Reason::unknown:
        break;
    }
    return QStringLiteral("\u201C%1\u201D is read-only, so changes to this project can't be saved.").arg(folder);
}

} // namespace

ProjectReadOnlyError::ProjectReadOnlyError(const QString &packagePath, Reason reason)
    : BrevaneDataError(describe(packagePath, reason))
    , m_path(packagePath)
    , m_reason(reason)
{ }
