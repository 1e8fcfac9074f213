/*
 * Sets one content widget inside even margins and paints a raised surface behind it.
 * paintSurface() opens its own painter on the widget it is given, so it has to be called from that
 * widget's paintEvent, before another painter is active there.
 */
#include "BrevaneCard.h"

#include "BrevaneColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BrevaneCard::BrevaneCard(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void BrevaneCard::paintEvent(QPaintEvent *)
{
    paintSurface(this);
}

void BrevaneCard::paintSurface(QWidget *widget, qreal cornerRadius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(widget->rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(shape, BrevaneColor::paperRaised().current());
    painter.setPen(QPen(BrevaneColor::paperLine().current(), 1.0));
    // Inset by half the pen's width, so the hairline is not cut at the widget's edges.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

BrevaneCard *brevaneCard(QWidget *content, QWidget *parent)
{
    return new BrevaneCard(content, parent);
}
