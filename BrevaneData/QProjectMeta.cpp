/*
 * Turns the contents of meta.json into text and back. Writing puts the text together by hand to
 * fix its layout, while reading goes through Qt's JSON parser and then checks each member for
 * presence, type and form. The first problem found ends the read with an exception, so a caller
 * gets a complete value or none. Both directions share the date helpers at the end.
 */
#include "QProjectMeta.h"

#include <BrevaneModel/JsonWriter.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &reason)
{
    throw std::invalid_argument(reason.toStdString());
}

QJsonValue member(const QJsonObject &object, const QString &key)
{
    // An absent key gives Undefined, but an explicit null does not; null passes here and is
    // refused by the caller's type check.
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        fail(QStringLiteral("the member \"%1\" is missing").arg(key));
    return value;
}

} // namespace

QByteArray QProjectMeta::fileText() const
{
    // The members are written out in sorted order, so a new one has to be inserted at its
    // alphabetical place.
    return "{\n  \"appVersion\" : " + JsonWriter::escapedString(appVersion)
        + ",\n  \"createdAt\" : " + JsonWriter::escapedString(internetDateTime(createdAt))
        + ",\n  \"schemaVersion\" : " + QByteArray::number(schemaVersion) + "\n}";
}

QProjectMeta QProjectMeta::fromFileText(const QByteArray &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        fail(QStringLiteral("it is not valid JSON: %1 at offset %2")
                 .arg(parseError.errorString())
                 .arg(parseError.offset));
    if (!document.isObject())
        fail(QStringLiteral("it does not hold a JSON object"));
    const QJsonObject object = document.object();

    QProjectMeta meta;
    const QJsonValue schemaVersion = member(object, QStringLiteral("schemaVersion"));
    const double number = schemaVersion.toDouble();
    if (!schemaVersion.isDouble() || std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        fail(QStringLiteral("the member \"schemaVersion\" is not a whole number"));
    meta.schemaVersion = qint64(number);

    const QJsonValue appVersion = member(object, QStringLiteral("appVersion"));
    if (!appVersion.isString())
        fail(QStringLiteral("the member \"appVersion\" is not a string"));
    meta.appVersion = appVersion.toString();

    const QJsonValue createdAt = member(object, QStringLiteral("createdAt"));
    // A value of the wrong type and a malformed date both end as nullopt and share one message.
    const std::optional<QDateTime> instant
        = createdAt.isString() ? fromInternetDateTime(createdAt.toString()) : std::nullopt;
    if (!instant)
        fail(QStringLiteral("the member \"createdAt\" is not a date such as 2024-05-01T09:30:00Z"));
    meta.createdAt = *instant;
    return meta;
}

QString QProjectMeta::internetDateTime(const QDateTime &instant)
{
    // The Z is appended as plain text, so the conversion to UTC must come first. Milliseconds are
    // cut off, not rounded.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> QProjectMeta::fromInternetDateTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern only counts digits; this refuses impossible values such as 2024-02-30 or
    // 25:00:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime instant(date, time, Qt::UTC);
    if (match.captured(7).isEmpty()) {
        const int hours = match.captured(9).toInt();
        const int minutes = match.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offsetSeconds = (hours * 60 + minutes) * 60;
        // Local time is ahead of UTC for a plus offset, so the sign is turned round:
        // 11:30:00+02:00 has an offset of 7200 seconds and becomes 09:30:00Z.
        instant = instant.addSecs(match.captured(8) == QLatin1String("+") ? -offsetSeconds : offsetSeconds);
    }
    return instant;
}
