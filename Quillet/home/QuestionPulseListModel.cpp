/*
 * Answers a view's queries for one question row: its text, an accessible text that adds the
 * attention sentence, and the row's id.
 */
#include "QuestionPulseListModel.h"

QVariant QuestionPulseListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ResearchQuestionPulse &pulse = row(index.row());
    if (role == Qt::DisplayRole)
        return pulse.question;
    if (role == Qt::AccessibleTextRole)
        return pulse.question + QStringLiteral(". ") + pulse.attention;
    if (role == IdRole)
        return idData(index);
    return {};
}
