#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip takes text that looks like markup for markup. A name a researcher or a model wrote is shown as written:
// such a name goes as escaped rich text, any other as it is.
inline QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
        + QStringLiteral("</qt>");
}
