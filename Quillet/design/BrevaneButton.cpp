#include "BrevaneButton.h"

#include "BrevaneFocusRing.h"
#include "BrevaneSymbol.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int symbolSpacing = 6;
}

BrevaneButton::BrevaneButton(const QString &text, BrevaneButtonStyle style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
{
    setText(text);
    setFont(m_style.font());
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void BrevaneButton::setButtonStyle(BrevaneButtonStyle style)
{
    m_style = std::move(style);
    setFont(m_style.font());
    updateGeometry();
    update();
}

void BrevaneButton::setSymbol(const QString &symbolName)
{
    m_symbol = symbolName;
    updateGeometry();
    update();
}

qreal BrevaneButton::currentOpacity() const
{
    return m_style.opacity(isEnabled(), isDown());
}

QSize BrevaneButton::sizeHint() const
{
    // Fractional advances: rounding the text width down would elide the last letter.
    const QFontMetricsF metrics(font());
    int contentWidth = int(std::ceil(metrics.horizontalAdvance(text()))) + 1;
    const int lineHeight = int(std::ceil(metrics.height()));
    if (!m_symbol.isEmpty())
        contentWidth += lineHeight + symbolSpacing;
    const QMargins padding = m_style.padding();
    return { contentWidth + padding.left() + padding.right(), lineHeight + padding.top() + padding.bottom() };
}

QSize BrevaneButton::minimumSizeHint() const
{
    return sizeHint();
}

void BrevaneButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity());
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_style.cornerRadius();
    if (m_style.shape() == BrevaneButtonStyle::Shape::filled && m_style.fill()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, m_style.fill()->current());
    } else if (m_style.shape() == BrevaneButtonStyle::Shape::outlined) {
        painter.setPen(QPen(m_style.labelColour().current(), 1.0));
        painter.drawRoundedRect(bounds, radius, radius);
    }

    const QColor labelColour = m_style.labelColour().current();
    const QRect content = rect().marginsRemoved(m_style.padding());
    const QFontMetrics metrics(font());
    int textLeft = content.left();
    if (!m_symbol.isEmpty()) {
        const int side = metrics.height();
        const int totalWidth = side + symbolSpacing + metrics.horizontalAdvance(text());
        const int left = content.left() + qMax(0, (content.width() - totalWidth) / 2);
        painter.drawPixmap(QPoint(left, content.top() + (content.height() - side) / 2),
                           BrevaneSymbol::pixmap(m_symbol, side, labelColour, devicePixelRatioF()));
        textLeft = left + side + symbolSpacing;
        painter.setPen(labelColour);
        painter.drawText(QRect(textLeft, content.top(), content.right() - textLeft + 1, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
        painter.setPen(labelColour);
        painter.drawText(content, Qt::AlignCenter, metrics.elidedText(text(), Qt::ElideRight, content.width()));
    }
    if (!BrevaneFocusRing::shows(this))
        return;
    if (m_style.shape() == BrevaneButtonStyle::Shape::filled && m_style.fill())
        BrevaneFocusRing::paintOnFill(painter, QRectF(rect()), radius, labelColour);
    else
        BrevaneFocusRing::paint(painter, QRectF(rect()), radius);
}

void BrevaneButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press the focused button, as they do a focused push button in a dialog; Space stays
    // QAbstractButton's.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
