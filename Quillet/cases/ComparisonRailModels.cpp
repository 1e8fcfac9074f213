/*
 * Supplies the two comparison rails with their rows, both through the same roles, so a single
 * delegate can draw either. Findings put their status in the detail line and also hand it over as
 * a number; questions get their detail line from a callback.
 */
#include "ComparisonRailModels.h"

QVariant FindingRailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Finding &finding = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return finding.title;
    case Qt::AccessibleTextRole:
        return finding.title + QStringLiteral(", ") + displayName(finding.status);
    case ComparisonRailRole::detail:
        return displayName(finding.status);
    case ComparisonRailRole::status:
        // Sent as an int, which the delegate casts back to Finding::Status.
        return int(finding.status);
    case ComparisonRailRole::titleLines:
        return 1;
    case IdRole:
        return idData(index);
    default:
        return {};
    }
}

QuestionRailModel::QuestionRailModel(std::function<QString(const ResearchQuestion &)> countLine, QObject *parent)
    : KeyedRowsModel(parent)
    , m_countLine(std::move(countLine))
{ }

QVariant QuestionRailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ResearchQuestion &question = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return question.question;
    case Qt::AccessibleTextRole:
        return question.question + QStringLiteral(", ") + m_countLine(question);
    case ComparisonRailRole::detail:
        // Asked again on every request and never stored, so the callback must be set: calling an
        // empty std::function throws.
        return m_countLine(question);
    case ComparisonRailRole::titleLines:
        return 2;
    case IdRole:
        return idData(index);
    default:
        return {};
    }
}
