#pragma once

#include "models/KeyedRowsModel.h"

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <functional>

// What the comparison rails hand their delegate beside the title.
namespace ComparisonRailRole {
constexpr int detail = Qt::UserRole + 10;
// The finding's status, for its coloured dot; absent on question rows.
constexpr int status = Qt::UserRole + 11;
constexpr int titleLines = Qt::UserRole + 12;
} // namespace ComparisonRailRole

// The findings to compare, in the order the screen read them.
class FindingRailModel : public KeyedRowsModel<Finding>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

// The research questions, each with how many findings are linked to it.
class QuestionRailModel : public KeyedRowsModel<ResearchQuestion>
{
public:
    QuestionRailModel(std::function<QString(const ResearchQuestion &)> countLine, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::function<QString(const ResearchQuestion &)> m_countLine;
};
