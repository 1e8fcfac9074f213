/*
 * Turns each case row into the name, spoken line, action help and id that views ask for by role.
 */
#include "CaseRowListModel.h"

QVariant CaseRowListModel::data(const QModelIndex &index, int role) const
{
    // Checked before row() is called, so a stale index yields an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CaseComparisonRow &caseRow = row(index.row());
    if (role == Qt::DisplayRole)
        return caseRow.caseName;
    if (role == Qt::AccessibleTextRole)
        return caseRow.caseName + QStringLiteral(", ") + caseRow.accessibleCounts() + QStringLiteral(". ")
            + caseRow.actionTitle;
    if (role == Qt::ToolTipRole)
        return caseRow.actionHelp;
    if (role == IdRole)
        return idData(index);
    return {};
}
