/*
 * Answers the rail's queries from a single row: the title for display, title and subtitle joined
 * for assistive technology, the key for its id role, otherwise an empty value.
 */
#include "InterviewCaseListModel.h"

QVariant InterviewCaseListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const InterviewCaseRow &caseRow = row(index.row());
    if (role == Qt::DisplayRole)
        return caseRow.title();
    if (role == Qt::AccessibleTextRole)
        return caseRow.title() + QStringLiteral(", ") + caseRow.subtitle();
    if (role == IdRole)
        return idData(index);
    return {};
}
