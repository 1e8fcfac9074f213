#pragma once

#include <QString>
#include <QUuid>

// Where things live inside a .qproj package, relative to its root. Every path into the package is named here
// once, so the importer, the sample project and the recording delete agree on it.
namespace PackageLayout {

inline const QString metaFileName = QStringLiteral("meta.json");
inline const QString databaseFileName = QStringLiteral("project.sqlite");
inline const QString mediaFolderName = QStringLiteral("media");
// Held (QLockFile) while a process has the package open, so that a second process is turned away instead of
// failing at random on a busy database.
inline const QString lockFileName = QStringLiteral(".project.lock");

// "media/<upper-case recording id>": everything imported for one recording.
QString mediaFolderRelpath(const QUuid &recordingId);
// "media/<upper-case recording id>/original.<extension>": the copy of the file the researcher imported.
QString originalMediaRelpath(const QUuid &recordingId, const QString &extension);

} // namespace PackageLayout
