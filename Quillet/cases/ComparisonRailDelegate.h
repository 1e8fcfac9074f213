#pragma once

#include <QStyledItemDelegate>

// Paints a rail row of the comparison screens: an optional status dot, the title (one or two lines) and a small
// detail line under it, on the selection's soft accent when selected. A title cut to the row ends in an ellipsis
// and is whole in the row's tooltip.
class ComparisonRailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
