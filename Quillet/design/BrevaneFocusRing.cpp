#include "BrevaneFocusRing.h"

#include "BrevaneColor.h"

#include <QPainter>
#include <QWidget>

void BrevaneFocusRing::paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(BrevaneColor::accent().current(), 2.0));
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    painter.restore();
}

bool BrevaneFocusRing::shows(const QWidget *widget)
{
    return widget->hasFocus() && widget->isActiveWindow();
}
