#pragma once

#include <QString>

// Text a researcher or a model wrote, made safe for a menu item or a button: Qt reads "&" there as the mark of
// the next letter's shortcut, so "R&D 2026" would show as "R_D 2026". Doubling it shows the "&" itself.
inline QString menuText(const QString &userText)
{
    QString escaped = userText;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}
