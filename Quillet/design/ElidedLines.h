#pragma once

#include <QFont>
#include <QStringList>

// Text wrapped to a width onto at most a number of lines, read from the top. A text that does not fit ends the
// last line with an ellipsis, so that no word is dropped without a sign; whoever shows cut text offers the whole of
// it in a tooltip.
struct ElidedLines
{
    QStringList lines;
    bool isCut = false;

    // At least one line, however narrow `width`; a limit of zero or less lets the text take every line it needs.
    static ElidedLines wrap(const QString &text, const QFont &font, int width, int maximumLines);
};
