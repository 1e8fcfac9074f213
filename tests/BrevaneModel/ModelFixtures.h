#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <ostream>

// Readable failure messages for the Qt text types GoogleTest would print as bytes.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *stream)
{
    *stream << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

// Readable, deterministic identifiers and instants for the model tests: id(1) is
// 00000000-0000-0000-0000-000000000001, at(5) is five seconds after a fixed instant.
namespace ModelFixtures {

inline QUuid id(int number)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QLatin1Char('0')));
}

inline QUuid id(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

inline QDateTime at(qint64 seconds, int milliseconds = 0)
{
    return QDateTime(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc()).addMSecs(seconds * 1000 + milliseconds);
}

inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace ModelFixtures
