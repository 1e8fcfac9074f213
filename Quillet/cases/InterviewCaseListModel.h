#pragma once

#include "InterviewCaseRow.h"

#include "models/KeyedRowsModel.h"

// The profiles rail: every interview of the project in the store's order, with its profile.
class InterviewCaseListModel : public KeyedRowsModel<InterviewCaseRow>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};
