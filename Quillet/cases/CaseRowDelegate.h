#pragma once

#include "CaseComparisonRow.h"

#include <QStyledItemDelegate>

#include <functional>

// Paints one case row: the tinted rail, the case name (with "UNPROFILED" when the interview has no profile), the
// recording and its fields, the three role counts and the row's action. Represented cases sit on raised paper
// inside a solid hairline; open cases are faded inside a dashed accent outline. A click on the action, or Return
// on the row, runs it. On a narrow pane the counts and the action move to a line of their own under the name,
// which would otherwise be squeezed to a few letters. A name cut to the card ends in an ellipsis and is whole in the
// row's tooltip.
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
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    std::function<void(const CaseComparisonRow &)> m_onAction;
    // The height of the text column (with or without its fields line): measured once, since a ledger lays out
    // every one of its rows, often several times.
    int m_columnHeight;
    int m_columnHeightWithFields;
};
