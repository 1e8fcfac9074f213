#pragma once

#include "models/KeyedRowsModel.h"

#include <BrevaneModel/Recording.h>

// The recordings Research Home lists as recently changed, in the order it gives them.
class RecentRecordingListModel : public KeyedRowsModel<Recording>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};
