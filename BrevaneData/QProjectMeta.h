#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The package schema version this build writes and the highest it opens. It versions the package as a whole;
// the database migrations bring an older database up to date without touching it.
inline constexpr qint64 currentQProjectSchemaVersion = 1;

// The contents of a package's meta.json.
struct QProjectMeta
{
    qint64 schemaVersion = 0;
    QString appVersion;
    // An instant; meta.json keeps it to the whole second.
    QDateTime createdAt;

    // The file's exact text: keys sorted, one member per line, two spaces of indentation, " : " between key and
    // value, UTF-8, no trailing line break.
    QByteArray fileText() const;
    // Reads any JSON layout and ignores unknown members. Throws std::invalid_argument whose what() describes the
    // problem (the reason the package error quotes).
    static QProjectMeta fromFileText(const QByteArray &text);

    // "2024-05-01T09:30:00Z": whole seconds, UTC.
    static QString internetDateTime(const QDateTime &instant);
    // Accepts "Z" or a "+hh:mm"/"-hh:mm" offset; a fraction of a second or a missing zone does not read.
    static std::optional<QDateTime> fromInternetDateTime(const QString &text);

    friend bool operator==(const QProjectMeta &left, const QProjectMeta &right)
    {
        return left.schemaVersion == right.schemaVersion && left.appVersion == right.appVersion
            && left.createdAt == right.createdAt;
    }
};
