#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The text forms every stored row, column JSON and file share: identifiers as upper-case 8-4-4-4-12 text and
// instants as UTC "yyyy-MM-dd HH:mm:ss.SSS". Lookups in the store compare these texts, so there must be exactly
// one way to write them.
class StoredForm
{
public:
    StoredForm() = delete;

    // "0F8FAD5B-D9CB-469F-A165-70867728950E"; a null UUID gives the all-zero text.
    static QString uuidText(const QUuid &id);
    // Accepts the 36-character form in either letter case, without braces; anything else gives nothing.
    static std::optional<QUuid> uuidFromText(const QString &text);

    // The instant in UTC with millisecond precision; an invalid date gives the empty text.
    static QString dateText(const QDateTime &instant);
    // Reads exactly "yyyy-MM-dd HH:mm:ss.SSS" as UTC; anything else gives nothing.
    static std::optional<QDateTime> dateFromText(const QString &text);

    // Seconds since 2001-01-01 00:00:00 UTC with a fractional part: the date form of the recent-projects entry.
    static double referenceDateSeconds(const QDateTime &instant);
    // Rounds to the nearest millisecond, the precision every date of the system carries.
    static QDateTime fromReferenceDateSeconds(double seconds);

    // The current instant in UTC, cut to the millisecond.
    static QDateTime now();
};
