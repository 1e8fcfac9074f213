#pragma once

#include <QStyledItemDelegate>

// Paints one recently changed recording of Research Home: its name, its length and when it last changed, and its
// stored status as a pill. The whole row is the button that opens the recording (the list reports the click). A
// name cut beside the pill ends in an ellipsis and is whole in the row's tooltip.
class RecentRecordingDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // "12m · updated 16/12/2026 15:40": the length and the change time in the user's locale.
    static QString detailLine(double durationSeconds, const QDateTime &updatedAt);
};
