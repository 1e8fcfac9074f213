#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QUuid>

#include <optional>
#include <string_view>

// The column text of identifiers and dates, written and read without Qt's general-purpose formatters: a
// transcript carries two dates per line, and reading a two-hour interview must stay well under a frame's time.
// The forms are exactly those of StoredForm (upper-case 8-4-4-4-12 UUID text, UTC "yyyy-MM-dd HH:mm:ss.SSS").
class ColumnText
{
public:
    ColumnText() = delete;

    static QByteArray uuid(const QUuid &id);
    // Only the 36-character form with hyphens (either letter case); anything else gives nothing.
    static std::optional<QUuid> uuid(std::string_view text);

    // Milliseconds are kept, finer fractions cut off; nothing for an invalid date or a year outside 0..9999.
    static std::optional<QByteArray> date(const QDateTime &instant);
    static std::optional<QDateTime> date(std::string_view text);
};
