#pragma once

#include "app/ResearchQuestionPulse.h"

#include "models/KeyedRowsModel.h"

// Research Home's inquiry threads, one row per research question in the questions' own order.
class QuestionPulseListModel : public KeyedRowsModel<ResearchQuestionPulse>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};
