/*
 * Lays out, paints and explains one rail row from the roles its model supplies. Measuring,
 * painting and the tooltip check share the same title width and line-breaking helpers, so the
 * height reserved, the lines drawn and the decision that a title was cut agree. A change to
 * padding, font or dot size has to be made for measuring and painting alike.
 */
#include "ComparisonRailDelegate.h"

#include "ComparisonRailModels.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;

QFont titleFont()
{
    return BrevaneFont::system(13, QFont::DemiBold);
}
QFont detailFont()
{
    return BrevaneFont::system(10, QFont::Medium);
}

BrevaneColorPair statusColour(Finding::Status status)
{
    switch (status) {
    case Finding::Status::supported:
        return BrevaneColor::success();
    case Finding::Status::needsMoreEvidence:
        return BrevaneColor::danger();
    case Finding::Status::developing:
        break;
    }
    // Developing leaves the switch by break and lands here, as would a value outside the enum,
    // because the status is cast from a plain int.
    return BrevaneColor::accent();
}

// The width a row is drawn at: the list's viewport, which a vertical scroll bar narrows.
int rowWidth(const QStyleOptionViewItem &option)
{
    // Without an item view as the option's widget, the option's own rectangle is the only width
    // known.
    const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
    return list ? list->viewport()->width() : option.rect.width();
}

int titleWidth(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int width = rowWidth(option);
    const bool hasDot = index.data(ComparisonRailRole::status).isValid();
    // The dot takes 13: 7 across and a gap of 6. A 240 wide row with a dot leaves 240 - 24 - 13 =
    // 203 for the title. The floor of 1 keeps a very narrow row from passing zero or a negative
    // width on to the text layout.
    return std::max(1, width - 2 * horizontalPadding - (hasDot ? 13 : 0));
}

// The title as the row shows it: one line cut with an ellipsis, or wrapped onto at most `lines` lines, the last
// ending in an ellipsis when more would follow.
ElidedLines titleLines(const QString &title, int width, int lines)
{
    if (lines > 1)
        return ElidedLines::wrap(title, titleFont(), width, lines);
    return ElidedLines::line(title, titleFont(), width);
}

int titleHeight(const QString &title, int width, int lines)
{
    // Counts the lines really needed, so a short title allowed two lines takes the height of one.
    return int(titleLines(title, width, lines).lines.size()) * QFontMetrics(titleFont()).lineSpacing();
}

} // namespace

QSize ComparisonRailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int lines = index.data(ComparisonRailRole::titleLines).toInt();
    // The 5 is the gap between title and detail, and paint() steps down by the same 5; the two
    // must change together.
    const int height = 2 * verticalPadding + titleHeight(index.data().toString(), titleWidth(option, index), lines) + 5
        + QFontMetrics(detailFont()).height();
    // No width of its own: the list gives each row its viewport's width, so a scroll bar never pushes a row
    // sideways.
    return { 0, height };
}

void ComparisonRailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The highlight is inset by 4 at the sides and 1 above and below, so neighbouring rows'
    // highlights don't touch.
    const QRect row = option.rect.adjusted(4, 1, -4, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(BrevaneColor::accent().withOpacity(0.14).current());
        painter->drawRoundedRect(row, 6, 6);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(BrevaneColor::ink().withOpacity(0.04).current());
        painter->drawRoundedRect(row, 6, 6);
    }
    const QString title = index.data().toString();
    const int lines = index.data(ComparisonRailRole::titleLines).toInt();
    const int width = titleWidth(option, index);
    // Takes the inset back out: 4 + 12 - 4 puts the text 12 from the row's edge, and 1 + 8 - 1
    // puts it 8 from the top, matching the paddings sizeHint() counts.
    int left = row.left() + horizontalPadding - 4;
    int top = row.top() + verticalPadding - 1;
    const QFontMetrics metrics(titleFont());
    // An invalid status means the row has no dot; titleWidth() makes the same test, so the title's
    // start and its width shift together.
    if (const QVariant status = index.data(ComparisonRailRole::status); status.isValid()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(statusColour(Finding::Status(status.toInt())).current());
        // Centres the dot on the first title line, even when the title wraps onto a second.
        painter->drawEllipse(QRectF(left, top + (metrics.height() - 7) / 2.0, 7, 7));
        left += 13;
    }
    painter->setFont(titleFont());
    painter->setPen(BrevaneColor::ink().current());
    for (const QString &line : titleLines(title, width, lines).lines) {
        painter->drawText(QRect(left, top, width, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
    top += 5;
    painter->setFont(detailFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(row.left() + horizontalPadding - 4, top, row.width() - 2 * horizontalPadding,
                            QFontMetrics(detailFont()).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(ComparisonRailRole::detail).toString());
    // The ring needs a widget to ask whether focus should show, hence the null check first.
    if (option.state & QStyle::State_HasFocus && option.widget && BrevaneFocusRing::shows(option.widget))
        BrevaneFocusRing::paint(*painter, QRectF(row), 6.0);
    painter->restore();
}

bool ComparisonRailDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // A title the row had to cut is whole in its tooltip: titles that start alike are told apart.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString title = index.data().toString();
        // Measured afresh at the current width, as resizing the rail can cut a title or make it
        // whole. Anything not shown here goes on to the stock handling.
        if (titleLines(title, titleWidth(option, index), index.data(ComparisonRailRole::titleLines).toInt()).isCut
            && showCutTextsWhole(event, view, { title }))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
