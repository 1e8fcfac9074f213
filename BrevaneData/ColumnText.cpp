/*
 * Turns identifiers and dates into fixed-width column text and back. A date goes from milliseconds
 * since 1970 to a day count and a remainder, then through civilFromDays() to digits; reading
 * checks separators, digits and ranges first and returns through daysFromCivil(). Text that does
 * not parse and dates that do not fit give an empty optional instead of an exception.
 */
#include "ColumnText.h"

namespace {

constexpr qint64 millisecondsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil calendar algorithms).
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day)
{
    // Years are counted from March, so a leap day falls at the end of its year. 1970-01-01 becomes
    // year 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 +
    // 135080 - 719468 is 0.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + qint64(dayOfEra) - 719468;
}

void civilFromDays(qint64 days, qint64 &year, unsigned &month, unsigned &day)
{
    days += 719468;
    // Division truncates toward zero, so a negative count is shifted first to land in the earlier
    // era: -1 gives era -1 and day of era 146096.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = qint64(yearOfEra) + era * 400 + (month <= 2);
}

bool isLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(qint64 year, unsigned month)
{
    static constexpr unsigned lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

void putDigits(char *out, qint64 value, int width)
{
    // Fills from the right and pads with zeros; digits beyond the width are lost, so callers pass
    // values that fit.
    for (int position = width - 1; position >= 0; --position) {
        out[position] = char('0' + value % 10);
        value /= 10;
    }
}

// Has no length check of its own: the caller must have made sure that offset plus width lies
// within the text.
bool readDigits(std::string_view text, size_t offset, int width, unsigned &value)
{
    value = 0;
    for (int index = 0; index < width; ++index) {
        const char character = text[offset + size_t(index)];
        if (character < '0' || character > '9')
            return false;
        value = value * 10 + unsigned(character - '0');
    }
    return true;
}

int hexValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

} // namespace

QByteArray ColumnText::uuid(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> ColumnText::uuid(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int byteIndex = 0;
    for (size_t index = 0; index < 36;) {
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (text[index] != '-')
                return std::nullopt;
            ++index;
            continue;
        }
        // Each group between hyphens has an even length, so a pair never runs over a hyphen's
        // place, and the length check above keeps index + 1 in range.
        const int high = hexValue(text[index]);
        const int low = hexValue(text[index + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[byteIndex++] = uchar(high << 4 | low);
        index += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

std::optional<QByteArray> ColumnText::date(const QDateTime &instant)
{
    if (!instant.isValid())
        return std::nullopt;
    const qint64 milliseconds = instant.toMSecsSinceEpoch();
    qint64 days = milliseconds / millisecondsPerDay;
    qint64 remainder = milliseconds % millisecondsPerDay;
    // An instant before 1970 can leave a negative remainder: -1 ms becomes day -1 with 86399999
    // ms, which is 1969-12-31 23:59:59.999.
    if (remainder < 0) {
        remainder += millisecondsPerDay;
        --days;
    }
    qint64 year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    // The year field has four digits and no room for a sign.
    if (year < 0 || year > 9999)
        return std::nullopt;

    // Left uninitialized because the writes below fill all 23 bytes.
    QByteArray text(23, Qt::Uninitialized);
    char *out = text.data();
    putDigits(out, year, 4);
    out[4] = '-';
    putDigits(out + 5, month, 2);
    out[7] = '-';
    putDigits(out + 8, day, 2);
    out[10] = ' ';
    putDigits(out + 11, remainder / 3600000, 2);
    out[13] = ':';
    putDigits(out + 14, remainder / 60000 % 60, 2);
    out[16] = ':';
    putDigits(out + 17, remainder / 1000 % 60, 2);
    out[19] = '.';
    putDigits(out + 20, remainder % 1000, 3);
    return text;
}

std::optional<QDateTime> ColumnText::date(std::string_view text)
{
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':'
        || text[19] != '.')
        return std::nullopt;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) || !readDigits(text, 8, 2, day)
        || !readDigits(text, 11, 2, hour) || !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second)
        || !readDigits(text, 20, 3, millisecond))
        return std::nullopt;
    // The month is tested before daysInMonth() uses it as an array index. 2023-02-29 fails here,
    // as does a leap second written as 60.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 milliseconds = daysFromCivil(year, month, day) * millisecondsPerDay
        + ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}
