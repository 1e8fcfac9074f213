#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

#include <utility>

class CodeBrowserState;
struct CodeQuote;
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
    // The row's height as measured, or an estimate from the length of a closed quotation not measured yet: wrapping
    // thousands of quotations would hold the window up, so the list lays them out from estimates and measures the
    // rows it shows (measure()).
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Measures the row's height once per width and open state; true when that changes the height it had.
    bool measure(const QModelIndex &index) const;
    bool isMeasured(const QModelIndex &index) const;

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
    // The width rows are measured at; a new width forgets the heights measured at the old one.
    int measuringWidth() const;
    int estimatedHeight(const CodeQuote &quote, int width) const;

    const CodeBrowserState &m_state;
    const CodeQuoteListModel &m_model;
    QAbstractItemView *m_view;
    // Row heights by quotation and open state, at the width they were measured for.
    mutable QHash<std::pair<QUuid, bool>, int> m_heights;
    mutable int m_measuredWidth = -1;
};
