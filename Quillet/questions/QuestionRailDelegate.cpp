/*
 * Measures and paints the rows of the question rail and decides when a row needs a tooltip.
 * sizeHint and paint wrap the text through the same helper and fonts, so the height a row asks for
 * follows what is later drawn in it, and helpEvent asks that wrap again whether the text was cut.
 * The vertical distances stand in both sizeHint and paint and have to change together.
 */
#include "QuestionRailDelegate.h"

#include "InquiryRailModel.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 12;
constexpr int badgeSize = 22;
constexpr int gap = 8;

QFont questionFont()
{
    return BrevaneFont::system(13, QFont::Medium);
}

QFont countsFont()
{
    return BrevaneFont::system(11);
}

// The question laid out on at most two lines, the second cut with an ellipsis.
ElidedLines twoLines(const QString &text, int width)
{
    return ElidedLines::wrap(text, questionFont(), width, 2);
}

// The left edge of the question in a row, and the width it is drawn at.
int textLeft(const QRect &row)
{
    return row.left() + padding + badgeSize + gap;
}
// QRect::right() is the last pixel inside the row, not the one after it: a row 240 wide starting
// at 0 gives 239 - 12 - 42 = 185.
int textWidth(const QRect &row)
{
    return row.right() - padding - textLeft(row);
}

} // namespace

QSize QuestionRailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Measured at the width the row is drawn at, the list's viewport, which a vertical scroll bar narrows.
    const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
    const int rowWidth = list ? list->viewport()->width() : option.rect.width();
    const int width = std::max(80, rowWidth - 2 * padding - badgeSize - gap);
    // Should the wrap give no line, room for one is still kept below. Two lines at a spacing of 16
    // with counts 14 high make 8 + 32 + 4 + 14 + 10 = 68.
    const int lines = int(twoLines(index.data(Qt::DisplayRole).toString(), width).lines.size());
    // No width of its own: the list gives each row its viewport's width, so the rail never scrolls sideways.
    return { 0,
             8 + std::max(1, lines) * QFontMetrics(questionFont()).lineSpacing() + 4
                 + QFontMetrics(countsFont()).height() + 10 };
}

// The letter follows the disc: a height of 22 gives size 12, one of 26 gives 14. The painter is
// the caller's, which goes on drawing with it, so its pen, brush and font are put back.
void QuestionRailDelegate::paintBadge(QPainter &painter, const QRectF &bounds)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BrevaneColor::accent().withOpacity(0.14).current());
    painter.drawEllipse(bounds);
    painter.setFont(BrevaneFont::monospace(int(bounds.height() * 0.55), QFont::Bold));
    painter.setPen(BrevaneColor::accent().current());
    painter.drawText(bounds, Qt::AlignCenter, QStringLiteral("Q"));
    painter.restore();
}

void QuestionRailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset leaves a gap of 4 pixels between the shapes of neighbouring rows.
    const QRectF background = QRectF(option.rect).adjusted(4, 2, -4, -2);
    QPainterPath shape;
    shape.addRoundedRect(background, 8, 8);
    // Selection is tested first, so a selected row under the mouse keeps its selection colour.
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillPath(shape, BrevaneColor::accent().withOpacity(0.14).current());
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillPath(shape, BrevaneColor::ink().withOpacity(0.05).current());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (option.state.testFlag(QStyle::State_HasFocus) && view && BrevaneFocusRing::shows(view))
        BrevaneFocusRing::paint(*painter, background, 8);

    const int left = option.rect.left() + padding;
    int y = option.rect.top() + 8;
    // The badge does not move y: the question's first line starts at the same height, beside it.
    paintBadge(*painter, QRectF(left, y, badgeSize, badgeSize));
    const int questionLeft = textLeft(option.rect);
    const int width = textWidth(option.rect);
    painter->setFont(questionFont());
    painter->setPen(BrevaneColor::ink().current());
    const int lineSpacing = QFontMetrics(questionFont()).lineSpacing();
    for (const QString &line : twoLines(index.data(Qt::DisplayRole).toString(), width).lines) {
        painter->drawText(QRect(questionLeft, y, width, lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
    y += 4;
    painter->setFont(countsFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(questionLeft, y, width, QFontMetrics(countsFont()).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(InquiryRailModel::CountsRole).toString());
    painter->restore();
}

// The wrap uses the width paint uses, so the answer matches the drawn row. An uncut question, or a
// tip that was not shown, falls through to the base class.
bool QuestionRailDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // A question cut after its second line is whole in the row's tooltip.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString question = index.data(Qt::DisplayRole).toString();
        if (twoLines(question, textWidth(option.rect)).isCut && showCutTextsWhole(event, view, { question }))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
