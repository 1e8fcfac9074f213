/*
 * Words a failed save as one sentence for what(), and keeps the full path and the bare reason for
 * callers that need them apart.
 */
#include "FileExportError.h"

#include <QFileInfo>

namespace {

QString sentence(const QString &filePath, const QString &reason)
{
    // Both values go in with one arg() call, so a "%2" inside a file name isn't taken for the
    // second place.
    return QStringLiteral("The file “%1” couldn't be saved. %2").arg(QFileInfo(filePath).fileName(), reason);
}

} // namespace

FileExportError::FileExportError(const QString &filePath, const QString &reason)
    : std::runtime_error(sentence(filePath, reason).toStdString())
    , m_filePath(filePath)
    , m_reason(reason)
{ }

QString FileExportError::filePath() const
{
    return m_filePath;
}

QString FileExportError::reason() const
{
    return m_reason;
}
