#include "Timecode.h"

#include "NumericClamp.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this (about 31,700 years) the digits stop meaning anything; the bound keeps the millisecond product
// far from the 64-bit limit.
constexpr double largestSeconds = 1.0e12;

// Infinity is no time at all, like NaN: clamping it would print the largest time there is, which a subtitle cue
// then takes for a real end.
double sanitizedSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return 0.0;
    }
    return std::min(seconds, largestSeconds);
}

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

QString Timecode::timecode(double seconds, QChar millisecondSeparator)
{
    return millisecondTimecode(Timecode::milliseconds(seconds), millisecondSeparator);
}

qint64 Timecode::milliseconds(double seconds)
{
    return NumericClamp::roundedToInt64(sanitizedSeconds(seconds) * 1000.0);
}

QString Timecode::millisecondTimecode(qint64 milliseconds, QChar millisecondSeparator)
{
    const qint64 hours = milliseconds / 3'600'000;
    const qint64 minutes = (milliseconds / 60'000) % 60;
    const qint64 wholeSeconds = (milliseconds / 1'000) % 60;
    const qint64 fraction = milliseconds % 1'000;
    QString text = twoDigits(hours);
    text += u':';
    text += twoDigits(minutes);
    text += u':';
    text += twoDigits(wholeSeconds);
    text += millisecondSeparator;
    text += QString::number(fraction).rightJustified(3, u'0');
    return text;
}

QString Timecode::shortTimecode(double seconds)
{
    const qint64 whole = NumericClamp::truncatedToInt64(sanitizedSeconds(seconds));
    const qint64 minutes = (whole / 60) % 60;
    const qint64 remainder = whole % 60;
    if (whole < 3600) {
        return twoDigits(whole / 60) + u':' + twoDigits(remainder);
    }
    return QString::number(whole / 3600) + u':' + twoDigits(minutes) + u':' + twoDigits(remainder);
}
