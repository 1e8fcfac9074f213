/*
 * Checks how seconds become timecodes and how doubles become 64-bit integers without leaving the
 * integer range. The full form rounds to milliseconds and the short form cuts to whole seconds, so
 * the two can show different seconds for one time.
 */
#include "QtPrinters.h"
#include <BrevaneExport/NumericClamp.h>
#include <BrevaneExport/Timecode.h>

#include <gmock/gmock.h>

#include <QList>

#include <limits>

namespace {

struct TimecodeCase
{
    double seconds;
    const char *subRip;
    const char *shortForm;
};

TEST(TimecodeTest, FullFormRoundsMillisecondsAndShortFormTruncatesSeconds)
{
    // 61.9996 s rounds to 62000 ms, hence 00:01:02,000, while the short form cuts it to 61 s,
    // hence 01:01. The short form shows hours only from 3600 s on.
    const QList<TimecodeCase> cases = {
        { 0.0, "00:00:00,000", "00:00" },
        { 0.0625, "00:00:00,063", "00:00" }, // the half millisecond goes away from zero
        { 59.9, "00:00:59,900", "00:59" },
        { 61.9996, "00:01:02,000", "01:01" },
        { 3599.9, "00:59:59,900", "59:59" },
        { 3600.0, "01:00:00,000", "1:00:00" },
        { 3725.4, "01:02:05,400", "1:02:05" },
        { 36125.0, "10:02:05,000", "10:02:05" },
        { 360000.0, "100:00:00,000", "100:00:00" }, // hours are not capped
    };
    for (const TimecodeCase &row : cases) {
        EXPECT_EQ(Timecode::timecode(row.seconds, u','), QLatin1String(row.subRip)) << row.seconds;
        EXPECT_EQ(Timecode::shortTimecode(row.seconds), QLatin1String(row.shortForm)) << row.seconds;
    }
    EXPECT_EQ(Timecode::timecode(0.0625, u'.'), QStringLiteral("00:00:00.063"));
}

TEST(TimecodeTest, TimesOutsideTheModelPrintWithoutOverflow)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // An infinite time counts as no time and gives zero, unlike a huge finite one, which is
    // clamped below.
    for (const double seconds : { std::numeric_limits<double>::quiet_NaN(), infinity, -infinity, -1.5 }) {
        EXPECT_EQ(Timecode::timecode(seconds, u','), QStringLiteral("00:00:00,000")) << seconds;
        EXPECT_EQ(Timecode::milliseconds(seconds), 0) << seconds;
        EXPECT_EQ(Timecode::shortTimecode(seconds), QStringLiteral("00:00")) << seconds;
    }
    // The limit is 1e12 seconds: 277777777 * 3600 + 46 * 60 + 40.
    for (const double seconds : { 1.0e300, std::numeric_limits<double>::max() }) {
        EXPECT_EQ(Timecode::timecode(seconds, u','), QStringLiteral("277777777:46:40,000")) << seconds;
        EXPECT_EQ(Timecode::shortTimecode(seconds), QStringLiteral("277777777:46:40")) << seconds;
    }
}

TEST(NumericClampTest, ConvertsEveryDoubleWithinRange)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    // Halves round away from zero in both directions, while truncation goes towards zero.
    EXPECT_EQ(NumericClamp::roundedToInt64(2.5), 3);
    EXPECT_EQ(NumericClamp::roundedToInt64(-2.5), -3);
    EXPECT_EQ(NumericClamp::truncatedToInt64(-2.7), -2);
    EXPECT_EQ(NumericClamp::roundedToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(NumericClamp::truncatedToInt64(std::numeric_limits<double>::infinity()), largest);
    // The largest qint64 is about 9.22e18, so 9.3e18 saturates and 9.2e18 below still converts
    // normally.
    EXPECT_EQ(NumericClamp::roundedToInt64(9.3e18), largest);
    EXPECT_EQ(NumericClamp::truncatedToInt64(-1.0e300), smallest);
    EXPECT_EQ(NumericClamp::truncatedToInt64(9.2e18), qint64(9.2e18));
}

} // namespace
