/*
 * Turns doubles into 64-bit integers, settling NaN and out-of-range values before the cast; the
 * rounding form rounds first and then shares the truncating form's range checks.
 */
#include "NumericClamp.h"

#include <cmath>
#include <limits>

namespace {

// 2^63 is exactly representable; every double strictly between -2^63 and 2^63 converts without overflow.
constexpr double twoToThe63 = 9223372036854775808.0;

} // namespace

qint64 NumericClamp::roundedToInt64(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return truncatedToInt64(std::round(value));
}

qint64 NumericClamp::truncatedToInt64(double value)
{
    // NaN fails both comparisons below, so without this test it would reach the cast.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= twoToThe63) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -twoToThe63) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(value);
}
