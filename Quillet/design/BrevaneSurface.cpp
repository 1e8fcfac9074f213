/*
 * Paints a rounded fill and then its outline along the same path, beneath a column layout whose
 * margins keep the content clear of the edge.
 */
#include "BrevaneSurface.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BrevaneSurface::BrevaneSurface(BrevaneColorPair fill, BrevaneColorPair outline, qreal cornerRadius, int padding,
                               QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_outline(std::move(outline))
    , m_cornerRadius(cornerRadius)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(12);
}

void BrevaneSurface::setDashed(bool isDashed)
{
    m_isDashed = isDashed;
    update();
}

void BrevaneSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px pen covers the outermost pixels instead of being cut in half by
    // the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, m_fill.current());
    QPen pen(m_outline.current(), 1.0);
    // Dash lengths are multiples of the pen width, which is 1 here, so 4.0 means 4 px.
    if (m_isDashed)
        pen.setDashPattern({ 4.0, 4.0 });
    painter.setPen(pen);
    painter.drawPath(shape);
}
