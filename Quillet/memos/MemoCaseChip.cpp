/*
 * Paints one case as a capsule button and supplies its tooltip and context menu. The linked state
 * comes from outside through setLinked and is read back when painting; a click changes nothing
 * here and is left to whoever connects to the button's signal. The size hint, the painting and the
 * tooltip's test for a cut name share the same paddings, so they must change together.
 */
#include "MemoCaseChip.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbol.h"
#include "design/ElidedLines.h"
#include "design/PlainToolTip.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int symbolSize = 14;
constexpr int horizontalPadding = 10;
constexpr int chipHeight = 30;

} // namespace

MemoCaseChip::MemoCaseChip(const MemoCase &memoCase, std::function<void()> onOpenInterview, QWidget *parent)
    : QAbstractButton(parent)
    , m_case(memoCase)
    , m_onOpenInterview(std::move(onOpenInterview))
{
    // The name is kept as the button's text because sizeHint, paintEvent and the tooltip all
    // measure text(), not m_case.
    setText(memoCase.displayName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(BrevaneFont::system(12, QFont::Medium));
    setAccessibleName(memoCase.displayName);
    setAccessibleDescription(memoCase.subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MemoCaseChip::setLinked(bool isLinked)
{
    // An unchanged value schedules no repaint, so callers may set the state again as often as they
    // like.
    if (isLinked == m_isLinked)
        return;
    m_isLinked = isLinked;
    update();
}

QSize MemoCaseChip::sizeHint() const
{
    // Fractional advances: rounding the name's width down would cut its last letter.
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    // A name 80.3 wide gives 82 here and a hint of 20 + 14 + 6 + 82 = 122; textRect at that width
    // gives the same 82 back.
    return { horizontalPadding * 2 + symbolSize + 6 + textWidth, chipHeight };
}

QSize MemoCaseChip::minimumSizeHint() const
{
    // 74 wide, which leaves 34 for the name; paintEvent elides whatever does not fit.
    return { horizontalPadding * 2 + symbolSize + 40, chipHeight };
}

void MemoCaseChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the widget: at a height of 30 the
    // capsule is 29 high with a radius of 14.5.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    const QColor ink = m_isLinked ? BrevaneColor::accent().current() : BrevaneColor::inkSoft().current();
    painter.fillPath(shape,
                     m_isLinked ? BrevaneColor::accent().withOpacity(0.12).current() : BrevaneColor::paper().current());
    painter.setPen(QPen(m_isLinked ? BrevaneColor::accent().current() : BrevaneColor::paperLine().current(), 1));
    painter.drawPath(shape);
    if (BrevaneFocusRing::shows(this))
        BrevaneFocusRing::paint(painter, bounds, radius);

    const QString symbol = m_isLinked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    const QPixmap mark = BrevaneSymbol::pixmap(symbol, symbolSize, ink, devicePixelRatioF());
    painter.drawPixmap(QPointF(horizontalPadding, (height() - symbolSize) / 2.0), mark);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     ElidedLines::line(text(), font(), textRect().width()).first());
}

QRect MemoCaseChip::textRect() const
{
    return { horizontalPadding + symbolSize + 6, 0, width() - 2 * horizontalPadding - symbolSize - 6, height() };
}

bool MemoCaseChip::event(QEvent *event)
{
    // The recording under the case (or that it has no profile), after the case's name when the chip cut it.
    if (event->type() == QEvent::ToolTip) {
        QStringList lines;
        if (ElidedLines::line(text(), font(), textRect().width()).isCut)
            lines.append(text());
        if (!m_case.subtitle.isEmpty())
            lines.append(m_case.subtitle);
        // With nothing to add to what the chip shows, a tooltip still on screen is taken down.
        if (lines.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(lines.join(u'\n')), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void MemoCaseChip::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("Open Interview"), this, [this] {
        // Calling an empty std::function throws, so a chip made without a handler ignores the
        // action.
        if (m_onOpenInterview)
            m_onOpenInterview();
    });
    menu.exec(event->globalPos());
}
