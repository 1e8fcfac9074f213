/*
 * Draws focus outlines with the caller's painter and restores its state afterwards; neither paint
 * method checks focus, which is left to shows().
 */
#include "BrevaneFocusRing.h"

#include "BrevaneColor.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

void BrevaneFocusRing::paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Full opacity keeps the ring strong even when the caller has faded the painter.
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(BrevaneColor::accent().current(), 2.0));
    // A 2 px pen straddles its path, so insetting by 1 keeps the whole stroke within the bounds.
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    painter.restore();
}

void BrevaneFocusRing::paintOnFill(QPainter &painter, const QRectF &bounds, qreal cornerRadius,
                                   const QColor &labelColour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(labelColour, 1.5));
    constexpr qreal inset = 3.0;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max(cornerRadius - inset / 2, 1.0),
                            std::max(cornerRadius - inset / 2, 1.0));
    painter.restore();
}

bool BrevaneFocusRing::shows(const QWidget *widget)
{
    return widget->hasFocus() && widget->isActiveWindow();
}
