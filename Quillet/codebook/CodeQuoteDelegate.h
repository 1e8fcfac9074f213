#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

#include <utility>

class CodeBrowserState;
class CodeQuoteListModel;
class QAbstractItemView;

// Paints one quotation of Browse by Code: the lines around it when its context is open, the quotation, and a
// footer with its source and the "Show context" and "Open in Transcript" buttons, which it hit-tests itself.
// Everything it draws is in the model already; painting reads nothing.
class CodeQuoteDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CodeQuoteDelegate(const CodeBrowserState &state, const CodeQuoteListModel &model, QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The quotations were replaced: their measured heights no longer apply.
    void forgetHeights();
    // The lines around the quotations changed: only open rows' heights depend on them.
    void forgetOpenHeights();

    // Where a row's two buttons are, in viewport coordinates.
    QRect contextButtonRect(const QRect &rowRect, const QModelIndex &index) const;
    QRect openButtonRect(const QRect &rowRect, const QModelIndex &index) const;

signals:
    void contextToggled(const QModelIndex &index);
    void openRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    struct Layout;
    Layout layoutFor(const QRect &rowRect, const QModelIndex &index) const;

    const CodeBrowserState &m_state;
    const CodeQuoteListModel &m_model;
    QAbstractItemView *m_view;
    // Row heights by quotation and open state, at the width they were measured for.
    mutable QHash<std::pair<QUuid, bool>, int> m_heights;
    mutable int m_measuredWidth = -1;
};
