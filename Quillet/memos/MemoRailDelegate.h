#pragma once

#include "MemoRailRow.h"

#include <QStyledItemDelegate>

#include <functional>

// Paints one memo of the rail in three lines: kind dot and title, kind, context. A title or a question cut to the
// rail ends in an ellipsis and is whole in the row's tooltip.
class MemoRailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // `rowAt` resolves the row of a model index (the memo with its focused finding and question).
    explicit MemoRailDelegate(std::function<MemoRailRow(const QModelIndex &)> rowAt, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    std::function<MemoRailRow(const QModelIndex &)> m_rowAt;
};
