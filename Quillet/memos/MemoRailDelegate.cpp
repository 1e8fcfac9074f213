/*
 * Draws one memo row of the rail and answers its tooltip requests. Both paint() and helpEvent()
 * fetch the row through m_rowAt and cut its texts with shownLines(), so the tooltip judges what is
 * cut by the same widths as the drawing. sizeHint() adds up the line heights and gaps that paint()
 * steps through, so a change to the spacing in one needs the same change in the other. Nothing is
 * cached here between calls.
 */
#include "MemoRailDelegate.h"

#include "MemoKindColour.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

// Space left and right of the text. The background is inset by 4, so text starts 8 inside its
// edge.
constexpr int padding = 12;
constexpr int dotSize = 8;

QFont titleFont()
{
    return BrevaneFont::system(13, QFont::DemiBold);
}

QFont kindFont()
{
    QFont font = BrevaneFont::system(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}

QFont contextFont(MemoRailRow::Context context)
{
    return BrevaneFont::system(11, context == MemoRailRow::Context::researchQuestion ? QFont::Medium : QFont::Normal);
}

const BrevaneColorPair &contextColour(MemoRailRow::Context context)
{
    switch (context) {
    case MemoRailRow::Context::researchQuestion:
        return BrevaneColor::accent();
    case MemoRailRow::Context::focusedFinding:
    case MemoRailRow::Context::cases:
        return BrevaneColor::inkSoft();
    case MemoRailRow::Context::preview:
        break;
    }
    return BrevaneColor::inkFaint();
}

// The title and the context line as a row of `rect` shows them, each cut to the row with an ellipsis.
struct ShownLines
{
    ElidedLines title;
    ElidedLines context;
};

int textWidth(const QRect &rect)
{
    return rect.width() - 2 * padding;
}

// Shared by paint() and helpEvent(). The title gives up the dot and the gap of 6 beside it: a row
// 240 wide leaves 216 for the context line and 202 for the title.
ShownLines shownLines(const MemoRailRow &row, const QRect &rect)
{
    const int width = textWidth(rect);
    return { ElidedLines::line(row.title(), titleFont(), width - dotSize - 6),
             ElidedLines::line(row.contextLine(), contextFont(row.context()), width) };
}

} // namespace

// `rowAt` runs on every paint and tooltip request, so it should be quick. It is called without a
// test and must not be empty.
MemoRailDelegate::MemoRailDelegate(std::function<MemoRailRow(const QModelIndex &)> rowAt, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowAt(std::move(rowAt))
{ }

QSize MemoRailDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Three text lines, 8 above and 8 below them, and two gaps of 3 between them, as paint()
    // advances `y`.
    const int height = QFontMetrics(titleFont()).height() + QFontMetrics(kindFont()).height()
        + QFontMetrics(BrevaneFont::system(11)).height() + 2 * 8 + 6;
    // No width of its own: the list gives each row the rail's width, which paint() elides to, so a rail made
    // narrower never scrolls sideways.
    return { 0, height };
}

void MemoRailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const MemoRailRow row = m_rowAt(index);
    // The view passes the same painter from row to row, so pen, brush, font and render hints are
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset keeps the fills of neighbouring rows apart.
    const QRectF background = QRectF(option.rect).adjusted(4, 2, -4, -2);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QPainterPath shape;
    shape.addRoundedRect(background, 8, 8);
    // Selection is tested first, so a selected row under the mouse keeps its selection tint.
    if (selected)
        painter->fillPath(shape, BrevaneColor::accent().withOpacity(0.14).current());
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillPath(shape, BrevaneColor::ink().withOpacity(0.05).current());
    // The option's widget may be null or not an item view; the cast then yields null and no focus
    // ring is drawn.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (option.state.testFlag(QStyle::State_HasFocus) && view && BrevaneFocusRing::shows(view))
        BrevaneFocusRing::paint(*painter, background, 8);

    const QColor kindColour = memoKindColour(row.memo.kind).current();
    const int left = option.rect.left() + padding;
    const int width = textWidth(option.rect);
    const ShownLines shown = shownLines(row, option.rect);
    int y = option.rect.top() + 8;

    const QFontMetrics titleMetrics(titleFont());
    painter->setPen(Qt::NoPen);
    painter->setBrush(kindColour);
    painter->drawEllipse(QRectF(left, y + (titleMetrics.height() - dotSize) / 2.0, dotSize, dotSize));
    painter->setFont(titleFont());
    // Text is drawn with the pen, which was switched off so that the dot has no outline.
    painter->setPen(BrevaneColor::ink().current());
    const int titleLeft = left + dotSize + 6;
    painter->drawText(QRect(titleLeft, y, width - dotSize - 6, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.title.first());
    y += titleMetrics.height() + 3;

    const QFontMetrics kindMetrics(kindFont());
    painter->setFont(kindFont());
    painter->setPen(kindColour);
    painter->drawText(QRect(left, y, width, kindMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, row.kindLine());
    y += kindMetrics.height() + 3;

    const MemoRailRow::Context context = row.context();
    const QFontMetrics contextMetrics(contextFont(context));
    painter->setFont(contextFont(context));
    painter->setPen(contextColour(context).current());
    painter->drawText(QRect(left, y, width, contextMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.context.first());
    painter->restore();
}

bool MemoRailDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // A title or a question cut to the rail is whole in the row's tooltip. The start of the memo's writing is a
    // preview, cut by its nature: the memo itself shows the rest.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const MemoRailRow row = m_rowAt(index);
        // Elides again for the row's present rectangle, so a title that fits after the rail is
        // widened no longer counts as cut.
        const ShownLines shown = shownLines(row, option.rect);
        QStringList cut;
        if (shown.title.isCut)
            cut.append(row.title());
        if (shown.context.isCut && row.context() != MemoRailRow::Context::preview)
            cut.append(row.contextLine());
        // When this shows nothing, the event falls through to the base class and its default
        // tooltip handling.
        if (showCutTextsWhole(event, view, cut))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
