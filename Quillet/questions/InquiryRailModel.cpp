/*
 * Serves questions together with their counts, which are kept in a separate hash keyed by question
 * id. Rows and counts can thus be replaced independently, and data() joins them when a view asks.
 */
#include "InquiryRailModel.h"

#include "design/CountLabel.h"

#include <QCoreApplication>

QVariant InquiryRailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ResearchQuestion &question = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return question.question;
    case CountsRole:
    case Qt::AccessibleDescriptionRole:
        return countsText(counts(question.id));
    case IdRole:
        return idData(index);
    default:
        return {};
    }
}

void InquiryRailModel::setCounts(QHash<QUuid, QuestionThreadCounts> counts)
{
    // Swapped before any signal, so views that read back at once get the new counts, while
    // `counts` now holds the old ones for comparison. An id missing from either hash compares as a
    // default value.
    std::swap(m_counts, counts);
    for (int position = 0; position < rowCount(); ++position) {
        const QUuid &id = row(position).id;
        if (counts.value(id) != m_counts.value(id))
            emit dataChanged(index(position), index(position), { CountsRole, Qt::AccessibleDescriptionRole });
    }
}

QString InquiryRailModel::countsText(const QuestionThreadCounts &counts)
{
    return countLabel(counts.findingCount, QCoreApplication::translate("InquiryRailModel", "finding"))
        + QStringLiteral(" · ")
        + countLabel(counts.evidenceCount, QCoreApplication::translate("InquiryRailModel", "excerpt"));
}
