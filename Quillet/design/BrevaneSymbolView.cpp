/*
 * Shows one symbol in a square widget, rendering it again at each paint so that the colour and the
 * screen's pixel ratio are those of the moment.
 */
#include "BrevaneSymbolView.h"

#include "BrevaneSymbol.h"

#include <QPainter>

BrevaneSymbolView::BrevaneSymbolView(const QString &name, int pixelSize, BrevaneColorPair colour, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_pixelSize(pixelSize)
    , m_colour(std::move(colour))
{
    setFixedSize(pixelSize, pixelSize);
    // Mouse events pass to the widget beneath, so a symbol laid over something clickable does not
    // swallow the click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrevaneSymbolView::setSymbol(const QString &name, BrevaneColorPair colour)
{
    m_name = name;
    m_colour = std::move(colour);
    update();
}

QSize BrevaneSymbolView::sizeHint() const
{
    return { m_pixelSize, m_pixelSize };
}

void BrevaneSymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap image = BrevaneSymbol::pixmap(m_name, m_pixelSize, m_colour.current(), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - m_pixelSize) / 2.0, (height() - m_pixelSize) / 2.0), image);
}
