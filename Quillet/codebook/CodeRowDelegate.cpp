/*
 * Draws a code as a colour dot and a name, and in the codebook style adds a wrapped definition and
 * two buttons that are painted, not widgets. Painting, clicks and tooltips take the button
 * rectangles from the same two functions, so what is drawn is also what responds. sizeHint() and
 * paint() share textWidth() and the fonts in the same way: if they differed, the definition would
 * wrap to another number of lines than the height allows for. A click on a button leaves as a
 * signal carrying the row's index.
 */
#include "CodeRowDelegate.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneSymbol.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"
#include "models/CodeTreeModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

namespace {

constexpr int verticalPadding = 8;
constexpr int horizontalPadding = 8;
constexpr int buttonSize = 22;
constexpr int buttonGap = 4;
constexpr int dotGap = 10;

int dotSize(CodeRowDelegate::Style style)
{
    return style == CodeRowDelegate::Style::codebook ? 12 : 10;
}

QFont nameFont(CodeRowDelegate::Style style)
{
    return style == CodeRowDelegate::Style::codebook ? BrevaneFont::system(13, QFont::DemiBold)
                                                     : BrevaneFont::system(13);
}

QFont definitionFont()
{
    return BrevaneFont::system(12);
}

QString definitionOf(const QModelIndex &index)
{
    return index.data(CodeTreeModel::DefinitionRole).toString();
}

} // namespace

CodeRowDelegate::CodeRowDelegate(Style style, QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_style(style)
    , m_view(view)
{ }

QRect CodeRowDelegate::deleteButtonRect(const QRect &rowRect) const
{
    // QRect::right() is the last pixel inside the row, hence the + 1. In a row 300 wide starting
    // at 0 the button covers 270 to 291, which leaves the 8 pixels of padding free.
    return QRect(rowRect.right() - horizontalPadding - buttonSize + 1, rowRect.top() + verticalPadding - 3, buttonSize,
                 buttonSize);
}

QRect CodeRowDelegate::editButtonRect(const QRect &rowRect) const
{
    // Shifted left by a button and a gap: in the same 300 pixel row it covers 244 to 265, 4 pixels
    // before the delete button.
    return deleteButtonRect(rowRect).translated(-(buttonSize + buttonGap), 0);
}

// The width left for name and definition. A codebook row of 300 gives 300 - 38 for padding, dot
// and gap, then - 56 for the buttons, so 206: the text starts at 30 and ends 8 pixels before the
// edit button at 244.
int CodeRowDelegate::textWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int width = option.rect.width();
    if (width <= 0) {
        // Size hints of a tree come without a rectangle: the viewport less the row's indentation.
        const auto *tree = qobject_cast<const QTreeView *>(m_view);
        const int depth = index.data(CodeTreeModel::DepthRole).toInt();
        width = m_view->viewport()->width() - (tree ? tree->indentation() * depth : 0);
    }
    width -= horizontalPadding * 2 + dotSize(m_style) + dotGap;
    if (m_style == Style::codebook)
        width -= buttonSize * 2 + buttonGap + horizontalPadding;
    // The floor keeps the width positive for wrapping and eliding, even while the viewport is
    // still very narrow.
    return std::max(width, 80);
}

QSize CodeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics name(nameFont(m_style));
    int height = verticalPadding * 2 + name.height();
    if (m_style == Style::codebook) {
        // At least 16 + 22 - 6 = 32 pixels, so the buttons fit beside a small name: they start 5
        // pixels down, are 22 tall and leave 5 below.
        height = std::max(height, verticalPadding * 2 + buttonSize - 6);
        const QString definition = definitionOf(index);
        if (!definition.isEmpty()) {
            const QFontMetrics metrics(definitionFont());
            // The 2 is the gap under the name that paint() leaves as well. The height of 100000 is
            // only a generous bound, so that the text's own wrapped height comes back.
            height += 2
                + metrics.boundingRect(QRect(0, 0, textWidth(option, index), 100000), Qt::TextWordWrap, definition)
                      .height();
        }
    }
    return QSize(std::max(option.rect.width(), 120), height);
}

void CodeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for many rows; without the matching restore() this row's pen,
    // brush, font and hints would carry over to the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected || hovered) {
        // A light wash of the accent: the row stays readable in ink.
        QColor fill = BrevaneColor::accent().current();
        // Selection takes precedence: a row that is both selected and hovered gets the stronger
        // wash.
        fill.setAlphaF(selected ? 0.16f : 0.07f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(row).adjusted(2, 1, -2, -1), 6, 6);
    }

    const QFontMetrics nameMetrics(nameFont(m_style));
    const int dot = dotSize(m_style);
    const int left = row.left() + horizontalPadding;
    const int top = row.top() + verticalPadding;
    painter->setPen(Qt::NoPen);
    painter->setBrush(brevaneHexColor(index.data(CodeTreeModel::ColorRole).toString()));
    // Centred on the name's line, not on the row, so the dot stays beside the name when a
    // definition makes the row taller.
    painter->drawEllipse(QRectF(left, top + (nameMetrics.height() - dot) / 2.0, dot, dot));

    const int textLeft = left + dot + dotGap;
    const int width = textWidth(option, index);
    painter->setFont(nameFont(m_style));
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(textLeft, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));

    if (m_style == Style::codebook) {
        const QString definition = definitionOf(index);
        if (!definition.isEmpty()) {
            painter->setFont(definitionFont());
            painter->setPen(BrevaneColor::inkSoft().current());
            painter->drawText(QRect(textLeft, top + nameMetrics.height() + 2, width, row.bottom() - top),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, definition);
        }
        // The symbols are asked for at the device's pixel ratio to stay sharp on dense screens.
        // Taking 3 pixels off each side of the 22 pixel button leaves 16, the size requested, so
        // they are not scaled.
        const qreal ratio = painter->device()->devicePixelRatioF();
        painter->drawPixmap(
            editButtonRect(row).adjusted(3, 3, -3, -3),
            BrevaneSymbol::pixmap(QStringLiteral("pencil"), 16, BrevaneColor::inkSoft().current(), ratio));
        painter->drawPixmap(
            deleteButtonRect(row).adjusted(3, 3, -3, -3),
            BrevaneSymbol::pixmap(QStringLiteral("trash"), 16, BrevaneColor::danger().current(), ratio));
    }

    // Drawn last, so that the ring lies over the wash and the row's contents.
    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus())
        BrevaneFocusRing::paint(*painter, QRectF(row).adjusted(2, 1, -2, -1), 6);
    painter->restore();
}

bool CodeRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Acts on the release of the left button only. Returning true marks the event as handled;
    // presses, other buttons and clicks elsewhere in the row go on to the base class.
    if (m_style == Style::codebook && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (editButtonRect(option.rect).contains(mouse->position().toPoint())) {
                emit editRequested(index);
                return true;
            }
            if (deleteButtonRect(option.rect).contains(mouse->position().toPoint())) {
                emit deleteRequested(index);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CodeRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // The buttons are tried first, so their tips take precedence over the one for a shortened
    // name.
    if (m_style == Style::codebook && event->type() == QEvent::ToolTip) {
        if (editButtonRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tr("Edit this code's name, color, definition, or parent"), view);
            return true;
        }
        if (deleteButtonRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tr("Delete this code\u2026"), view);
            return true;
        }
    }
    // A name cut to the row's width: sibling codes that start alike are told apart by the whole name.
    if (event->type() == QEvent::ToolTip) {
        const QString name = index.data(Qt::DisplayRole).toString();
        // Measured with the font and width that paint() elides with. A name that fits, or a tip
        // that was not shown, falls through to the base class.
        if (ElidedLines::line(name, nameFont(m_style), textWidth(option, index)).isCut
            && showCutTextsWhole(event, view, { name }))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
