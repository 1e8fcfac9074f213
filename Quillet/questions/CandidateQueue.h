#pragma once

#include "models/KeyedRowsModel.h"

#include <BrevaneModel/SynthesisCandidate.h>

#include <QStyledItemDelegate>

// The undecided drafts of a synthesis review, in queue order.
class CandidateQueueModel : public KeyedRowsModel<SynthesisCandidate>
{
public:
    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

// One queue entry: "PENDING" with its excerpt count, the claim on three lines at most, and its role counts. A claim
// cut after its third line ends in an ellipsis and is whole in the entry's tooltip.
class CandidateQueueRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
