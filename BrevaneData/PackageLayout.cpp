/*
 * Joins names into relative paths as plain text, without looking at the disk.
 */
#include "PackageLayout.h"

#include "ColumnText.h"

namespace PackageLayout {

QString mediaFolderRelpath(const QUuid &recordingId)
{
    return mediaFolderName + QLatin1Char('/') + QString::fromLatin1(ColumnText::uuid(recordingId));
}

QString originalMediaRelpath(const QUuid &recordingId, const QString &extension)
{
    QString name = QStringLiteral("original");
    // "wav" gives "original.wav"; an empty extension gives "original" without a trailing dot.
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return mediaFolderRelpath(recordingId) + QLatin1Char('/') + name;
}

} // namespace PackageLayout
