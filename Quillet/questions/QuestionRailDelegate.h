#pragma once

#include <QStyledItemDelegate>

// Paints one research question of the rail: the "Q" badge and the question on two lines at most, then its
// finding and excerpt counts, as the model holds them. A question cut after its second line ends in an ellipsis and
// is whole in the row's tooltip.
class QuestionRailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The question's badge, shared with the detail's header.
    static void paintBadge(QPainter &painter, const QRectF &bounds);
};
