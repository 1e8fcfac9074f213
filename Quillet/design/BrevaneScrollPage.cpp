#include "BrevaneScrollPage.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

BrevaneScrollPage::BrevaneScrollPage(QScrollArea *scroll)
    : PaperSurface(scroll)
    , m_scroll(scroll)
{
    m_scroll->viewport()->installEventFilter(this);
}

void BrevaneScrollPage::setPaintsPaper(bool paintsPaper)
{
    m_paintsPaper = paintsPaper;
    update();
}

void BrevaneScrollPage::fit()
{
    const QSize viewport = m_scroll->viewport()->size();
    const int needed = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(viewport.width())
                                                                 : minimumSizeHint().height();
    resize(viewport.width(), std::max(viewport.height(), needed));
}

bool BrevaneScrollPage::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return QWidget::event(event);
}

bool BrevaneScrollPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

void BrevaneScrollPage::paintEvent(QPaintEvent *event)
{
    if (m_paintsPaper)
        PaperSurface::paintEvent(event);
}
