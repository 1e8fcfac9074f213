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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal radius = 10.0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, BrevaneColor::paperRaised().current());
    painter.setPen(QPen(BrevaneColor::paperLine().current(), 1.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

BrevaneCard *brevaneCard(QWidget *content, QWidget *parent)
{
    return new BrevaneCard(content, parent);
}
