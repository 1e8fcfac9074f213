#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The one look of keyboard focus for the controls that draw themselves: a 2 px accent outline just inside the
// control's shape, so a researcher working from the keyboard always sees where Return and Space will go.
class BrevaneFocusRing
{
public:
    BrevaneFocusRing() = delete;

    static void paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius);
    // Whether `widget` shows the ring now: it has focus and its window is active.
    static bool shows(const QWidget *widget);
};
