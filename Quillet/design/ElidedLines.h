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
    // The text on the one line of `width`, cut at `mode`'s side with an ellipsis when it does not fit.
    static ElidedLines line(const QString &text, const QFont &font, int width, Qt::TextElideMode mode = Qt::ElideRight);
    // The one line of line().
    const QString &first() const { return lines.constFirst(); }
};
