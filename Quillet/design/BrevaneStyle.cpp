#include "BrevaneStyle.h"

#include "BrevaneFocusRing.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOption>

BrevaneStyle::BrevaneStyle() = default;

void BrevaneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    // Rows of item views mark their current item themselves (their delegates draw the ring where it belongs).
    const bool isItem = qobject_cast<const QAbstractItemView *>(widget)
        || (widget && qobject_cast<const QAbstractItemView *>(widget->parentWidget()));
    if (element != PE_FrameFocusRect || isItem || !widget) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    BrevaneFocusRing::paint(*painter, QRectF(option->rect), 4.0);
}
