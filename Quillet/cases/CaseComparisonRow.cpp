/*
 * Turns a row's three evidence counts into text, as a short mark for one role or as a translated
 * sentence covering all three.
 */
#include "CaseComparisonRow.h"

#include <QCoreApplication>

QString CaseComparisonRow::countText(int role) const
{
    switch (role) {
    case 0:
        return QStringLiteral("+%1").arg(supportCount);
    case 1:
        return QStringLiteral("\u2212%1").arg(complicationCount);
    // Any role other than 0 or 1 reads as context.
    default:
        return QStringLiteral("\u00b7%1").arg(contextCount);
    }
}

QString CaseComparisonRow::accessibleCounts() const
{
    return QCoreApplication::translate("CaseComparison", "%1 supports, %2 complications, %3 context excerpts")
        .arg(supportCount)
        .arg(complicationCount)
        .arg(contextCount);
}
