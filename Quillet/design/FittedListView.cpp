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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setResizeMode(QListView::Adjust);
}

int FittedListView::contentHeight() const
{
    if (!model())
        return 0;
    int height = 0;
    for (int row = 0; row < model()->rowCount(); ++row)
        height += sizeHintForRow(row);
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
    if (event->oldSize().width() != event->size().width()) {
        scheduleDelayedItemsLayout();
        updateGeometry();
    }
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
