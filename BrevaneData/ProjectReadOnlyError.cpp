#include "ProjectReadOnlyError.h"

#include <QFileInfo>

namespace {

QString describe(const QString &packagePath, ProjectReadOnlyError::Reason reason)
{
    QString name = QFileInfo(packagePath).fileName();
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    switch (reason) {
    case ProjectReadOnlyError::Reason::databaseFileReadOnly:
        return QStringLiteral("The project \u201C%1\u201D is read-only: its database file (project.sqlite) is marked "
                              "read-only, so changes can't be saved.")
            .arg(name);
    case ProjectReadOnlyError::Reason::noPermission:
        return QStringLiteral("The project \u201C%1\u201D is read-only: you don't have permission to change its "
                              "files, so changes can't be saved.")
            .arg(name);
    case ProjectReadOnlyError::Reason::readOnlyVolume:
        return QStringLiteral("The project \u201C%1\u201D is read-only: the disk it is on is mounted read-only, so "
                              "changes can't be saved.")
            .arg(name);
    case ProjectReadOnlyError::Reason::unknown:
        break;
    }
    return QStringLiteral("The project \u201C%1\u201D is read-only, so changes can't be saved.").arg(name);
}

} // namespace

ProjectReadOnlyError::ProjectReadOnlyError(const QString &packagePath, Reason reason)
    : BrevaneDataError(describe(packagePath, reason))
    , m_path(packagePath)
    , m_reason(reason)
{ }
