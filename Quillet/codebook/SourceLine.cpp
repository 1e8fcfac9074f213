/*
 * Filters before joining, so an empty part leaves no stray dot: "A", "", "B" gives "A · B".
 */
#include "SourceLine.h"

QString SourceLine::joined(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(QStringLiteral(" \u00B7 "));
}
