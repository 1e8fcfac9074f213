#pragma once

#include "CaseComparisonRow.h"

#include "models/KeyedRowsModel.h"

// The rows of one case ledger or section, in the order the reading gives them.
class CaseRowListModel : public KeyedRowsModel<CaseComparisonRow>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};
