#pragma once

#include <QString>

// The two time forms of the exports. Times come in seconds; a negative or non-finite time (NaN and both
// infinities) prints as zero and a huge finite one is clamped rather than overflowing.
class Timecode
{
public:
    Timecode() = delete;

    // "HH:MM:SS" + separator + "mmm" on milliseconds rounded half away from zero; hours are not capped, so
    // 100 hours print as three digits. Subtitles use "," (SubRip) or "." (WebVTT).
    static QString timecode(double seconds, QChar millisecondSeparator);
    // The same on a count of milliseconds, and the count that form prints for a time in seconds.
    static QString millisecondTimecode(qint64 milliseconds, QChar millisecondSeparator);
    static qint64 milliseconds(double seconds);

    // On whole seconds truncated toward zero: "MM:SS" below one hour, "H:MM:SS" from one hour on.
    static QString shortTimecode(double seconds);
};
