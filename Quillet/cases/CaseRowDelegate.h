#pragma once

#include "CaseComparisonRow.h"

#include <QStyledItemDelegate>

#include <functional>

// Paints one case row: the tinted rail, the case name (with "UNPROFILED" when the interview has no profile), the
// recording and its fields, the three role counts and the row's action. Represented cases sit on raised paper
// inside a solid hairline; open cases are faded inside a dashed accent outline. A click on the action, or Return
// on the row, runs it.
class CaseRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CaseRowDelegate(std::function<void(const CaseComparisonRow &)> onAction, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void trigger(const QModelIndex &index) const;
    // Where the row's action is drawn inside the row's rectangle.
    QRect actionRect(const QRect &rowRect, const QModelIndex &index) const;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    std::function<void(const CaseComparisonRow &)> m_onAction;
    // A row is one of two heights (with or without its fields line) before the gap to the next row: measured once,
    // since a ledger lays out every one of its rows, often several times.
    int m_cardHeight;
    int m_cardHeightWithFields;
};
