/*
 * Draws plain text in one of three ways: as QLabel does, on one line elided at a chosen side, or
 * wrapped to a line limit. shown() works out the visible lines for a width, and the height, the
 * cut test, the tooltip and the two custom ways of painting rest on it, so what is measured
 * matches what is drawn. The colour is kept as a pair and written into the palette again when the
 * appearance changes.
 */
#include "BrevaneText.h"

#include "ElidedLines.h"
#include "PlainToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QToolTip>

#include <algorithm>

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

// Eliding and the line limit exclude each other, so each setter clears the other's field and the
// last call wins. Qt::ElideNone returns to QLabel's own unwrapped drawing.
void BrevaneText::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    m_maximumLineCount = 0;
    setWordWrap(false);
    updateGeometry();
    update();
}

void BrevaneText::setMaximumLineCount(int lines)
{
    // A negative limit counts as zero, which leaves wrapping and painting to QLabel.
    m_maximumLineCount = std::max(lines, 0);
    m_elideMode = Qt::ElideNone;
    setWordWrap(true);
    updateGeometry();
    update();
}

bool BrevaneText::isCut() const
{
    return shown(contentsRect().width()).isCut;
}

QStringList BrevaneText::shownLines() const
{
    return shown(contentsRect().width()).lines;
}

QSize BrevaneText::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_maximumLineCount > 0)
        hint.setHeight(heightForWidth(hint.width()));
    return hint;
}

QSize BrevaneText::minimumSizeHint() const
{
    if (m_maximumLineCount > 0) {
        QSize hint = QLabel::minimumSizeHint();
        // The limit can only lower QLabel's minimum height, which knows nothing of it.
        hint.setHeight(std::min(hint.height(), heightForWidth(hint.width())));
        return hint;
    }
    if (m_elideMode == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    // Room for two ellipses is enough as a minimum, so a layout may squeeze the label and have its
    // text cut.
    return { fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2, QLabel::minimumSizeHint().height() };
}

int BrevaneText::heightForWidth(int width) const
{
    if (m_maximumLineCount <= 0)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int lines = int(shown(width - margins.left() - margins.right()).lines.size());
    // With three lines, a line spacing of 16 and margins of 2 above and below, the height is 3 *
    // 16 + 4 = 52.
    return std::max(lines, 1) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

ElidedLines BrevaneText::shown(int width) const
{
    if (m_maximumLineCount > 0)
        return ElidedLines::wrap(text(), font(), width, m_maximumLineCount);
    if (m_elideMode != Qt::ElideNone)
        return ElidedLines::line(text(), font(), width, m_elideMode);
    return { text().split(u'\n'), false };
}

bool BrevaneText::event(QEvent *event)
{
    // The whole text of a cut label, unless the label says something else on hovering.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isCut()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(text()), this);
        return true;
    }
    return QLabel::event(event);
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
    if (m_elideMode == Qt::ElideNone && m_maximumLineCount <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(m_colour.current());
    const QRect area = contentsRect();
    if (m_elideMode != Qt::ElideNone) {
        painter.drawText(area, int(alignment()), shown(area.width()).first());
        return;
    }
    // Lines are stacked from the top at the same spacing heightForWidth() counts with; only the
    // horizontal part of the alignment applies here.
    const int lineHeight = fontMetrics().lineSpacing();
    const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
    int top = area.top();
    for (const QString &line : shown(area.width()).lines) {
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), int(across | Qt::AlignTop), line);
        top += lineHeight;
    }
}

void BrevaneText::applyColour()
{
    // setPalette() delivers its change event before it returns, so the flag is still set when
    // changeEvent() runs and is restored on leaving the scope.
    const QScopedValueRollback guard(m_isApplyingColour, true);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, m_colour.current());
    colours.setColor(QPalette::Text, m_colour.current());
    setPalette(colours);
}
