#include "BrevaneText.h"

#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>

BrevaneText::BrevaneText(const QString &text, const QFont &font, BrevaneColorPair colour, QWidget *parent)
    : QLabel(text, parent)
    , m_colour(std::move(colour))
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    // Inside a button the inherited role would be ButtonText, which the palette colour does not set.
    setForegroundRole(QPalette::WindowText);
    applyColour();
}

void BrevaneText::setColour(BrevaneColorPair colour)
{
    m_colour = std::move(colour);
    applyColour();
}

void BrevaneText::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    setWordWrap(false);
    updateGeometry();
    update();
}

QSize BrevaneText::minimumSizeHint() const
{
    if (m_elideMode == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    return { fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2, QLabel::minimumSizeHint().height() };
}

void BrevaneText::changeEvent(QEvent *event)
{
    // Setting our own palette raises PaletteChange again: the flag keeps that from looping.
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        && !m_isApplyingColour)
        applyColour();
    QLabel::changeEvent(event);
}

void BrevaneText::paintEvent(QPaintEvent *event)
{
    if (m_elideMode == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(m_colour.current());
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), m_elideMode, area.width()));
}

void BrevaneText::applyColour()
{
    const QScopedValueRollback guard(m_isApplyingColour, true);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, m_colour.current());
    colours.setColor(QPalette::Text, m_colour.current());
    setPalette(colours);
}
