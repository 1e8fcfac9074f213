#include "StoredForm.h"

#include <QTimeZone>

#include <cmath>

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceDateMilliseconds = 978307200000LL;

bool isHexDigit(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'f') || (code >= u'A' && code <= u'F');
}

} // namespace

QString StoredForm::uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> StoredForm::uuidFromText(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const bool hyphenPosition = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphenPosition ? text.at(index) != u'-' : !isHexDigit(text.at(index)))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString StoredForm::dateText(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> StoredForm::dateFromText(const QString &text)
{
    if (text.size() != 23 || text.at(10) != u' ')
        return std::nullopt;
    // Date and time are read apart and joined in UTC: going through local time would shift or reject wall-clock
    // times that fall into a daylight-saving gap of the user's zone.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss.zzz"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime parsed(date, time, QTimeZone::utc());
    // The parser is lenient about some fields; only a text that writes back identically is the stored form.
    if (dateText(parsed) != text)
        return std::nullopt;
    return parsed;
}

double StoredForm::referenceDateSeconds(const QDateTime &instant)
{
    return double(instant.toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

QDateTime StoredForm::fromReferenceDateSeconds(double seconds)
{
    const auto milliseconds = qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds + referenceDateMilliseconds, QTimeZone::utc());
}

QDateTime StoredForm::now()
{
    return QDateTime::currentDateTimeUtc();
}
