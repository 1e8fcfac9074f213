#pragma once

#include <QStyledItemDelegate>

// Paints the finding and memo cards of a question's detail: status or kind dot, title, two lines of claim or
// writing, a finding's reading metrics and its status badge. A title or a claim cut to the card ends in an ellipsis
// and is whole in the card's tooltip.
class ThreadCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
