/*
 * Draws a push button from a style value and sizes it by the same style. faceSize() and
 * paintFace() are static and take all they need as arguments, so the widget and code without a
 * widget share one look. The widget passes in its own font, symbol and focus state, and sets the
 * painter's opacity beforehand. Measuring and painting share the padding and the symbol spacing,
 * so a change to one has to be matched in the other.
 */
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
    // Sizing and painting read the widget's font, not the style's, so it must follow each change
    // of style.
    setFont(m_style.font());
    updateGeometry();
    update();
}

void BrevaneButton::setSymbol(const QString &symbolName)
{
    m_symbol = symbolName;
    // The symbol adds to the width, and under the Fixed policy the hint is the size, so the layout
    // has to ask again.
    updateGeometry();
    update();
}

qreal BrevaneButton::currentOpacity() const
{
    return m_style.opacity(isEnabled(), isDown());
}

QSize BrevaneButton::faceSize(const BrevaneButtonStyle &style, const QFont &font, const QString &text, bool withSymbol)
{
    // Fractional advances: rounding the text width down would elide the last letter.
    const QFontMetricsF metrics(font);
    // An advance of 40.2 gives 41, and one spare pixel makes 42. With a line height of 16, a
    // symbol brings it to 42 + 16 + 6 = 64, before padding.
    int contentWidth = int(std::ceil(metrics.horizontalAdvance(text))) + 1;
    const int lineHeight = int(std::ceil(metrics.height()));
    if (withSymbol)
        contentWidth += lineHeight + symbolSpacing;
    const QMargins padding = style.padding();
    return { contentWidth + padding.left() + padding.right(), lineHeight + padding.top() + padding.bottom() };
}

QSize BrevaneButton::sizeHint() const
{
    return faceSize(m_style, font(), text(), !m_symbol.isEmpty());
}

QSize BrevaneButton::minimumSizeHint() const
{
    return sizeHint();
}

void BrevaneButton::paintFace(QPainter &painter, const QRect &rect, const BrevaneButtonStyle &style, const QFont &font,
                              const QString &text, const QString &symbol, qreal devicePixelRatio, bool focused)
{
    // Half a pixel inwards, so the one-pixel outline falls on whole pixels and stays inside the
    // rectangle.
    const QRectF bounds = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = style.cornerRadius();
    if (style.shape() == BrevaneButtonStyle::Shape::filled && style.fill()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect), radius, radius);
        painter.fillPath(shape, style.fill()->current());
    } else if (style.shape() == BrevaneButtonStyle::Shape::outlined) {
        painter.setPen(QPen(style.labelColour().current(), 1.0));
        painter.drawRoundedRect(bounds, radius, radius);
    }

    const QColor labelColour = style.labelColour().current();
    const QRect content = rect.marginsRemoved(style.padding());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(labelColour);
    if (!symbol.isEmpty()) {
        // The symbol is a square as high as the text line, the same room faceSize() sets aside for
        // it.
        const int side = metrics.height();
        const int totalWidth = side + symbolSpacing + metrics.horizontalAdvance(text);
        // Symbol and title are centred as one group; when they are wider than the content, the
        // group starts at its left edge instead of running into the padding.
        const int left = content.left() + qMax(0, (content.width() - totalWidth) / 2);
        painter.drawPixmap(QPoint(left, content.top() + (content.height() - side) / 2),
                           BrevaneSymbol::pixmap(symbol, side, labelColour, devicePixelRatio));
        const int textLeft = left + side + symbolSpacing;
        // QRect::right() is the last pixel inside, hence the + 1: a content from 12 to 71 with the
        // text at 34 leaves 38.
        painter.drawText(QRect(textLeft, content.top(), content.right() - textLeft + 1, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        painter.drawText(content, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, content.width()));
    }
    if (!focused)
        return;
    // A ring on a fill is given the label colour, the one chosen to show on that fill. The fill is
    // optional, so the shape alone does not settle it.
    if (style.shape() == BrevaneButtonStyle::Shape::filled && style.fill())
        BrevaneFocusRing::paintOnFill(painter, QRectF(rect), radius, labelColour);
    else
        BrevaneFocusRing::paint(painter, QRectF(rect), radius);
}

void BrevaneButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the face is painted, so fill, label, symbol and focus ring all fade together.
    painter.setOpacity(currentOpacity());
    paintFace(painter, rect(), m_style, font(), text(), m_symbol, devicePixelRatioF(), BrevaneFocusRing::shows(this));
}

void BrevaneButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press the focused button, as they do a focused push button in a dialog; Space stays
    // QAbstractButton's.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries the keypad modifier, which must not count as a modifier here.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key clicks once; its repeats are still accepted, so they do not travel on to the
        // parent.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
