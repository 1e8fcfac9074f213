/*
 * Keeps a list view's fixed height equal to the sum of its row heights. Model signals and width
 * changes lead to refit(), which measures the rows through contentHeight(), fixes the height and
 * lays the items out again. Both size hints report that same height to the surrounding layout.
 */
#include "FittedListView.h"

#include <QKeyEvent>
#include <QResizeEvent>

FittedListView::FittedListView(QWidget *parent)
    : QListView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setResizeMode(QListView::Adjust);
}

void FittedListView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    if (model) {
        for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
            connect(model, signal, this, &FittedListView::refit);
        connect(model, &QAbstractItemModel::modelReset, this, &FittedListView::refit);
        connect(model, &QAbstractItemModel::dataChanged, this, &FittedListView::refit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FittedListView::refit);
        connect(model, &QAbstractItemModel::rowsMoved, this, &FittedListView::refit);
    }
    refit();
}

int FittedListView::contentHeight() const
{
    if (!model())
        return 0;
    int height = 0;
    // Each row is asked for its own height, so rows may differ: 40, 40 and 60 with no frame give
    // 140.
    for (int row = 0; row < model()->rowCount(); ++row)
        height += sizeHintForIndex(model()->index(row, 0)).height();
    return height + 2 * frameWidth();
}

QSize FittedListView::sizeHint() const
{
    return { QListView::sizeHint().width(), contentHeight() };
}

QSize FittedListView::minimumSizeHint() const
{
    return { 0, contentHeight() };
}

void FittedListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // refit() changes the height and so raises a resize itself; reacting to width alone keeps that
    // from going round in circles.
    if (event->size().width() != event->oldSize().width())
        refit();
}

void FittedListView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        emit rowTriggered(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void FittedListView::refit()
{
    const int height = contentHeight();
    if (height != this->height())
        setFixedHeight(height);
    // Tells the parent layout that the hints changed, even where the fixed height stayed the same.
    updateGeometry();
    doItemsLayout();
}
