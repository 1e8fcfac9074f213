/*
 * Draws a name in a tinted capsule and, when given a callback, places a remove button at its right
 * end. textRect() is the one source for the room the name has: shownText() cuts the name to it,
 * and both the painting and the tooltip go by that result. The button is outside any layout, so
 * the size hints, textRect() and resizeEvent() must agree on its width and spacing.
 */
#include "BrevaneChip.h"

#include "BrevaneFont.h"
#include "BrevaneSymbol.h"
#include "ElidedLines.h"
#include "PlainToolTip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;
constexpr int spacing = 4;
constexpr int removeSymbolSize = 10;
} // namespace

BrevaneChip::BrevaneChip(const QString &text, const QColor &colour, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
    , m_onRemove(std::move(onRemove))
{
    setFont(BrevaneFont::system(11, QFont::DemiBold));
    // The chip may shrink below its hint, where the name is cut, but is not stretched beyond it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (m_onRemove) {
        m_removeButton = new QToolButton(this);
        m_removeButton->setAutoRaise(true);
        m_removeButton->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        // Drawn once is enough, since the chip's colour is fixed at construction.
        m_removeButton->setIcon(
            QIcon(BrevaneSymbol::pixmap(QStringLiteral("xmark.circle.fill"), removeSymbolSize, m_colour, 2.0)));
        m_removeButton->setIconSize(QSize(removeSymbolSize, removeSymbolSize));
        m_removeButton->setFixedSize(removeSymbolSize, removeSymbolSize);
        m_removeButton->setAccessibleName(tr("Remove"));
        m_removeButton->setCursor(Qt::ArrowCursor);
        connect(m_removeButton, &QToolButton::clicked, this, [this] { m_onRemove(); });
    }
}

QSize BrevaneChip::sizeHint() const
{
    // Fractional advances: rounding the text width down would cut the last letter.
    const QFontMetricsF metrics(font());
    // An advance of 30.2 gives 16 + 31 + 1 = 48, or 62 with the remove button.
    int width = horizontalPadding * 2 + int(std::ceil(metrics.horizontalAdvance(m_text))) + 1;
    if (m_removeButton)
        width += spacing + removeSymbolSize;
    return { width, int(std::ceil(metrics.height())) + verticalPadding * 2 };
}

QSize BrevaneChip::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The narrowest chip still has room for the ellipsis.
    int width = horizontalPadding * 2 + metrics.horizontalAdvance(QStringLiteral("…"));
    if (m_removeButton)
        width += spacing + removeSymbolSize;
    return { width, metrics.height() + verticalPadding * 2 };
}

QRect BrevaneChip::textRect() const
{
    QRect area = rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // At a width of 100 the text area is 84 wide, or 70 with the button: the text ends at 78 and
    // the button starts at 82, 4 further on.
    if (m_removeButton)
        area.setRight(area.right() - spacing - removeSymbolSize);
    return area;
}

ElidedLines BrevaneChip::shownText() const
{
    // Worked out anew on each call, so it fits the current width and font without anything to
    // refresh.
    return ElidedLines::line(m_text, font(), textRect().width());
}

bool BrevaneChip::event(QEvent *event)
{
    // The whole name of a chip cut short, unless the chip says something else on hovering.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText().isCut) {
        // Shown by hand rather than set as the tooltip, which must stay empty for the test above
        // to work.
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(m_text), this);
        return true;
    }
    return QWidget::event(event);
}

void BrevaneChip::resizeEvent(QResizeEvent *)
{
    if (m_removeButton)
        m_removeButton->move(width() - horizontalPadding - removeSymbolSize, (height() - removeSymbolSize) / 2);
}

void BrevaneChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    QColor tint = m_colour;
    // Scales the colour's own alpha instead of replacing it: a half-transparent colour gets a tint
    // of 0.08, not 0.16.
    tint.setAlphaF(tint.alphaF() * 0.16f);
    painter.fillPath(capsule, tint);
    painter.setPen(m_colour);
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText().first());
}
