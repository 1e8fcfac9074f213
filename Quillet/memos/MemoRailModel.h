#pragma once

#include "models/KeyedRowsModel.h"

#include <BrevaneModel/ResearchMemo.h>

// The rail's memos, most recently changed first, shown by title. The screen fills it from its reads and its own
// writes; it reads nothing itself.
class MemoRailModel : public KeyedRowsModel<ResearchMemo>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};
