/*
 * Answers a view's queries for one recording row: its display name, also as accessible text, and
 * its id.
 */
#include "RecentRecordingListModel.h"

QVariant RecentRecordingListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row(index.row()).displayName;
    if (role == IdRole)
        return idData(index);
    return {};
}
