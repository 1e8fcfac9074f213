#pragma once

#include <QStyledItemDelegate>

// Paints one research question of the rail: the "Q" badge and the question on two lines at most, then its
// finding and excerpt counts, as the model holds them.
class QuestionRailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The question's badge, shared with the detail's header.
    static void paintBadge(QPainter &painter, const QRectF &bounds);
};
