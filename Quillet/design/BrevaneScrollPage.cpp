#include "BrevaneScrollPage.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

BrevaneScrollPage::BrevaneScrollPage(QScrollArea *scroll)
    : PaperSurface(scroll)
    , m_viewport(scroll->viewport())
{
    m_viewport->installEventFilter(this);
}

void BrevaneScrollPage::setPaintsPaper(bool paintsPaper)
{
    m_paintsPaper = paintsPaper;
    update();
}

void BrevaneScrollPage::fit()
{
    if (!m_viewport)
        return;
    const QSize viewport = m_viewport->size();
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
    // The viewport, not the scroll area: while the scroll area is destroyed its viewport still sends events, and
    // the scroll area is by then no longer one.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

void BrevaneScrollPage::paintEvent(QPaintEvent *event)
{
    if (m_paintsPaper)
        PaperSurface::paintEvent(event);
}
