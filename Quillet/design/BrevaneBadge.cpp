/*
 * Paints a disc of faint accent and lays the symbol over it in full accent. Both colours are
 * resolved during painting, so a repaint picks up a change of appearance.
 */
#include "BrevaneBadge.h"

#include "BrevaneColor.h"
#include "BrevaneSymbol.h"

#include <QPainter>

BrevaneBadge::BrevaneBadge(const QString &symbolName, int diameter, int symbolPixelSize, QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_symbolPixelSize(symbolPixelSize)
{
    setFixedSize(diameter, diameter);
}

void BrevaneBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BrevaneColor::accent().withOpacity(0.12).current());
    painter.drawEllipse(QRectF(rect()));
    const QPixmap symbol
        = BrevaneSymbol::pixmap(m_symbolName, m_symbolPixelSize, BrevaneColor::accent().current(), devicePixelRatioF());
    // Centred by logical size: a 24 symbol in a 64 badge starts at 20, 20.
    painter.drawPixmap(QPointF((width() - m_symbolPixelSize) / 2.0, (height() - m_symbolPixelSize) / 2.0), symbol);
}
