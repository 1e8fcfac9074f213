/*
 * Answers view queries with the memo's stored title or its id, and an invalid QVariant for other
 * roles.
 */
#include "MemoRailModel.h"

QVariant MemoRailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row(index.row()).title;
    if (role == IdRole)
        return idData(index);
    return {};
}
