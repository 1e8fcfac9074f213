#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Replaces the file at `path` with `contents` through a save file, so the previous file stays whole unless every
// byte is down. Gives the system's reason when the write failed, nothing when it succeeded.
std::optional<QString> replaceFileContents(const QString &path, const QByteArray &contents);
