/*
 * Puts a count before a noun, plural unless it is one.
 */
#include "CountLabel.h"

QString countLabel(int count, const QString &noun)
{
    if (count == 1)
        return QStringLiteral("1 ") + noun;
    return QString::number(count) + u' ' + noun + u's';
}
