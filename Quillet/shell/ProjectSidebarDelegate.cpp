/*
 * Measures and draws one sidebar row at a time, from the model index and the view's style option.
 * Measuring and painting both start from the row's kind: headers and the empty line are drawn and
 * finished early, while destinations and recordings share the background, the text colour and the
 * focus mark. A recording draws its own content and gives its own height, starting from the common
 * row height. The spinner angle is the one value kept between calls, and setting it repaints
 * nothing, so the caller must do that.
 */
#include "ProjectSidebarDelegate.h"

#include "ProjectSidebarModel.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbol.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 10;
constexpr int iconSize = 16;
constexpr int iconGap = 8;
// Destinations and recordings start their text at the same place, so the column reads as one list.
constexpr int textIndent = horizontalPadding + iconSize + iconGap;
// The list's page-up and page-down step divides by the same 28 as a literal, so change the two
// together.
constexpr int rowHeight = 28;

QFont headerFont()
{
    QFont font = BrevaneFont::system(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QFont rowFont()
{
    return BrevaneFont::system(13);
}

// The kinds start at 1, so an index without this role reads as 0 and matches none of them.
ProjectSidebarModel::RowKind kindOf(const QModelIndex &index)
{
    return ProjectSidebarModel::RowKind(index.data(ProjectSidebarModel::RowKindRole).toInt());
}

// Gives nothing for other kinds of row, and also when the index comes from another model, such as
// a proxy, because the cast then yields null. Callers fall back to the plain row.
std::optional<RecordingSidebarRow> recordingRowOf(const QModelIndex &index)
{
    const auto *model = qobject_cast<const ProjectSidebarModel *>(index.model());
    return model ? model->recordingRow(index) : std::nullopt;
}

} // namespace

ProjectSidebarDelegate::ProjectSidebarDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QSize ProjectSidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width();
    switch (kindOf(index)) {
    case ProjectSidebarModel::RowKind::section:
        // The 16 is room around the text. Painting lowers the top edge by 6, which puts the
        // centred title 3 pixels below the row's middle.
        return { width, QFontMetrics(headerFont()).height() + 16 };
    case ProjectSidebarModel::RowKind::recording:
        if (const std::optional<RecordingSidebarRow> row = recordingRowOf(index))
            return { width, row->height(rowHeight) };
        return { width, rowHeight };
    case ProjectSidebarModel::RowKind::destination:
    case ProjectSidebarModel::RowKind::emptyRecordings:
        return { width, rowHeight };
    }
    return { width, rowHeight };
}

void ProjectSidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // Each way out of this method needs its own restore(), or the font, pen and render hint leak
    // into the next row painted.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const ProjectSidebarModel::RowKind kind = kindOf(index);
    const QString text = index.data(Qt::DisplayRole).toString();

    if (kind == ProjectSidebarModel::RowKind::section) {
        painter->setFont(headerFont());
        painter->setPen(BrevaneColor::accent().current());
        painter->drawText(rect.adjusted(horizontalPadding, 6, -horizontalPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          BrevaneEyebrow::displayText(text));
        painter->restore();
        return;
    }
    if (kind == ProjectSidebarModel::RowKind::emptyRecordings) {
        painter->setFont(BrevaneFont::system(12));
        painter->setPen(BrevaneColor::inkFaint().current());
        painter->drawText(rect.adjusted(textIndent, 0, -horizontalPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
        return;
    }

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = option.palette;
    const QRect background = rect.adjusted(4, 1, -4, -1);
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(background), 6, 6);
        // The Active group is named outright, here and for the text, so the pair still matches
        // when the window is inactive.
        painter->fillPath(shape, palette.color(QPalette::Active, QPalette::Highlight));
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(background), 6, 6);
        painter->fillPath(shape, BrevaneColor::ink().withOpacity(0.06).current());
    }
    // Text on the selection takes the palette's own pair, which keeps its contrast in light and dark.
    const QColor textColour
        = selected ? palette.color(QPalette::Active, QPalette::HighlightedText) : BrevaneColor::ink().current();

    // The height is the common row height rather than the row's own, so the title of a taller
    // recording row stays at the top. In a row 230 wide the text starts at 10 + 16 + 8 = 34 and
    // has 230 - 34 - 10 = 186 pixels.
    const QRect titleRect(rect.left() + textIndent, rect.top(), rect.width() - textIndent - horizontalPadding,
                          rowHeight);
    if (kind == ProjectSidebarModel::RowKind::destination) {
        const QString symbol = index.data(ProjectSidebarModel::SymbolRole).toString();
        const QColor symbolColour = selected ? textColour : BrevaneColor::accent().current();
        // Asking for the device's pixel ratio keeps the symbol sharp on dense screens. It is drawn
        // (28 - 16) / 2 = 6 pixels below the row's top.
        const QPixmap icon
            = BrevaneSymbol::pixmap(symbol, iconSize, symbolColour, painter->device()->devicePixelRatioF());
        painter->drawPixmap(
            QRect(rect.left() + horizontalPadding, rect.top() + (rowHeight - iconSize) / 2, iconSize, iconSize), icon);
    }
    if (const std::optional<RecordingSidebarRow> row = recordingRowOf(index)) {
        row->paint(*painter, titleRect, textColour, selected, m_spinnerAngle);
    } else {
        painter->setFont(rowFont());
        painter->setPen(textColour);
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, titleRect.width()));
    }

    // Drawn last, so the focus mark lies over the background and the content.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        if (selected) {
            // On the selection colour the accent would not show: outline in the selection's own text colour.
            painter->setPen(QPen(textColour, 1.5, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(background).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        } else {
            BrevaneFocusRing::paint(*painter, QRectF(background), 6);
        }
    }
    painter->restore();
}
