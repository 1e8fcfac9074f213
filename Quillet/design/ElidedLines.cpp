/*
 * Breaks or cuts text to a pixel width with Qt's own layout and font metrics, and records whether
 * any of it was left out.
 */
#include "ElidedLines.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

ElidedLines ElidedLines::wrap(const QString &text, const QFont &font, int width, int maximumLines)
{
    ElidedLines result;
    width = std::max(width, 1);
    QString shown = text;
    // QTextLayout breaks at the line separator, not at a newline. One character replaces one, so
    // the layout's offsets still fit the string.
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const bool isLast = maximumLines > 0 && int(result.lines.size()) == maximumLines - 1;
        // Mere white space after the last line allowed does not count as cut. Otherwise
        // simplified() turns the remaining breaks into spaces before the rest is elided as one
        // line.
        if (isLast && !shown.mid(line.textStart() + line.textLength()).trimmed().isEmpty()) {
            // The last line allowed, with more after it: the rest is cut here, the ellipsis showing it.
            result.lines.append(
                QFontMetrics(font).elidedText(shown.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            result.isCut = true;
            break;
        }
        result.lines.append(shown.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (result.lines.isEmpty())
        result.lines.append(QString());
    return result;
}

ElidedLines ElidedLines::line(const QString &text, const QFont &font, int width, Qt::TextElideMode mode)
{
    const QString shown = QFontMetrics(font).elidedText(text, mode, width);
    return { { shown }, shown != text };
}
