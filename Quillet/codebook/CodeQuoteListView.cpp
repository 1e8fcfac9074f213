#include "CodeQuoteListView.h"

#include "CodeQuoteDelegate.h"

#include <QScopedValueRollback>

CodeQuoteListView::CodeQuoteListView(QWidget *parent)
    : QListView(parent)
{ }

void CodeQuoteListView::setQuoteDelegate(CodeQuoteDelegate *delegate)
{
    m_delegate = delegate;
    setItemDelegate(delegate);
}

void CodeQuoteListView::doItemsLayout()
{
    QListView::doItemsLayout();
    // Rows take the width the viewport had when they were laid out. A scroll bar that this layout showed (the first
    // list of the pane, shown with none) or hid narrows or widens the viewport afterwards, and a list that flows
    // top to bottom lays out again only for a change of height: its rows would stay wider than the pane, "Open in
    // Transcript" cut at the edge, until a scroll happened to lay them out again. Once more at the new width is
    // enough: wider rows are no taller, narrower ones no shorter, so the scroll bar stays as it now is.
    if (model() && model()->rowCount(rootIndex()) > 0 && contentsSize().width() != viewport()->width())
        QListView::doItemsLayout();
    measureShownRows();
}

void CodeQuoteListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    measureShownRows();
}

void CodeQuoteListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A row out of view lands where it was asked to once it and a screenful around it have their true heights.
    if (m_delegate && !m_isMeasuring && index.isValid() && model() && !viewport()->rect().contains(visualRect(index))) {
        const QScopedValueRollback measuring(m_isMeasuring, true);
        bool changed = false;
        int above = 0;
        for (int row = index.row(); row >= 0 && above < viewport()->height(); --row) {
            const QModelIndex measured = model()->index(row, 0, rootIndex());
            changed = m_delegate->measure(measured) || changed;
            above += visualRect(measured).height();
        }
        int below = 0;
        for (int row = index.row() + 1; row < model()->rowCount(rootIndex()) && below < viewport()->height(); ++row) {
            const QModelIndex measured = model()->index(row, 0, rootIndex());
            changed = m_delegate->measure(measured) || changed;
            below += visualRect(measured).height();
        }
        if (changed)
            QListView::doItemsLayout();
    }
    QListView::scrollTo(index, hint);
}

bool CodeQuoteListView::measureRows(int top, int bottom)
{
    const QModelIndex first = indexAt(QPoint(1, std::max(top, 0)));
    if (!first.isValid())
        return false;
    bool changed = false;
    for (int row = first.row(); row < model()->rowCount(rootIndex()); ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        if (visualRect(index).top() > bottom)
            break;
        changed = m_delegate->measure(index) || changed;
    }
    return changed;
}

void CodeQuoteListView::measureShownRows()
{
    if (!m_delegate || m_isMeasuring || !model())
        return;
    const QScopedValueRollback measuring(m_isMeasuring, true);
    // Each pass lays out again only when a row in view changed height; a row that grew pushes the next ones out
    // of view, one that shrank brings new ones in.
    for (int pass = 0; pass < 8 && measureRows(0, viewport()->height()); ++pass)
        QListView::doItemsLayout();
}
