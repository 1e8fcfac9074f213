#pragma once

#include <QRectF>

class QColor;
class QPainter;
class QWidget;

// The one look of keyboard focus for the controls that draw themselves: a 2 px accent outline just inside the
// control's shape, so a researcher working from the keyboard always sees where Return and Space will go.
class BrevaneFocusRing
{
public:
    BrevaneFocusRing() = delete;

    static void paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius);
    // The ring on a filled control, whose fill may be the accent itself: a line in the control's label colour,
    // which stands out against its fill by design, a little inside the edge.
    static void paintOnFill(QPainter &painter, const QRectF &bounds, qreal cornerRadius, const QColor &labelColour);
    // Whether `widget` shows the ring now: it has focus and its window is active.
    static bool shows(const QWidget *widget);
};
