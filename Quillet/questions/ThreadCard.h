#pragma once

#include "models/KeyedRowsModel.h"

#include <QString>
#include <QUuid>

// One finding or memo carried by a research question, as the question's detail lists it.
struct ThreadCard
{
    enum class Kind { finding = 1, memo };
    enum class Tint { accent = 1, success, danger, inkSoft };

    QUuid id;
    Kind kind = Kind::finding;
    QString title;
    // A finding's claim, a memo's preview; may be empty (a finding without claim shows none).
    QString subtitle;
    // The status or kind, upper-cased.
    QString badge;
    Tint tint = Tint::accent;
    int supportCount = 0;
    int complicationCount = 0;
    int caseCount = 0;

    bool operator==(const ThreadCard &) const = default;
};

class ThreadCardModel : public KeyedRowsModel<ThreadCard>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};
