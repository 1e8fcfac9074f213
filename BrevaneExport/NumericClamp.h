#pragma once

#include <QtGlobal>

// Converting a double to an integer is undefined when the value does not fit; times and counts read from a
// project are finite in practice, but a corrupt row must not crash an export. NaN becomes 0, anything beyond
// the integer's range its nearest end.
class NumericClamp
{
public:
    NumericClamp() = delete;

    // Rounded to the nearest integer, halves away from zero.
    static qint64 roundedToInt64(double value);
    // Truncated toward zero.
    static qint64 truncatedToInt64(double value);
};
