/*
 * Measures and paints the rows of the interview rail and supplies tooltips for texts that were
 * cut. Height and drawing are worked out separately from the same fonts, gaps and condition for
 * the third line, so a change to one has to be made in the other. Painting and tooltips share one
 * function for cutting the texts, which keeps the tooltip to the texts that appear with an
 * ellipsis.
 */
#include "InterviewCaseDelegate.h"

#include "InterviewCaseListModel.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

// Counted twice in the row height, above and below the text. Painting starts at padding - 1 inside
// an area already inset by 1, so the title begins 8 pixels below the row's top edge.
constexpr int padding = 8;

const InterviewCaseRow &caseAt(const QModelIndex &index)
{
    // The cast is unchecked: the index must be valid and belong directly to this list model. A
    // proxy model between the view and the list would break it.
    return static_cast<const InterviewCaseListModel *>(index.model())->row(index.row());
}

// The fonts come from functions so that measuring, cutting and drawing use the same ones; a
// difference would make texts overrun their line.
QFont titleFont()
{
    return BrevaneFont::system(13, QFont::DemiBold);
}
QFont subtitleFont()
{
    return BrevaneFont::system(11);
}
QFont countFont()
{
    return BrevaneFont::system(10, QFont::Medium);
}

// The title and the recording line as a row of `rowRect` shows them, each cut with an ellipsis to the row.
struct ShownTexts
{
    ElidedLines title;
    ElidedLines subtitle;
};

ShownTexts shownTexts(const InterviewCaseRow &row, const QRect &rowRect)
{
    // In a row 240 wide the inset leaves 232 and the inner margins 216 for the recording line. The
    // title gets 203, because the dot and its gap take 13. Painting repeats this arithmetic for
    // its rectangles, and the two have to match.
    const int width = rowRect.adjusted(4, 1, -4, -1).width() - 16;
    return { ElidedLines::line(row.title(), titleFont(), width - 13),
             ElidedLines::line(row.subtitle(), subtitleFont(), width) };
}

} // namespace

InterviewCaseDelegate::InterviewCaseDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowHeight(2 * padding + QFontMetrics(titleFont()).height() + 5 + QFontMetrics(subtitleFont()).height())
    , m_countLineHeight(5 + QFontMetrics(countFont()).height())
{ }

QSize InterviewCaseDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InterviewCaseRow &row = caseAt(index);
    // The same condition under which fieldCountLine returns text; if they differed, the count
    // would be drawn outside the row or leave a blank line.
    const bool counts = row.profile && !row.profile->attributes.isEmpty();
    return { option.widget ? option.widget->width() : option.rect.width(),
             m_rowHeight + (counts ? m_countLineHeight : 0) };
}

void InterviewCaseDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InterviewCaseRow &row = caseAt(index);
    const QRect area = option.rect.adjusted(4, 1, -4, -1);
    // The view paints its other rows with this same painter, so pen, brush, font and render hint
    // are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection is tested first, so a selected row under the mouse keeps the selection colour.
    if (option.state & QStyle::State_Selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(BrevaneColor::accent().withOpacity(0.14).current());
        painter->drawRoundedRect(area, 6, 6);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(BrevaneColor::ink().withOpacity(0.04).current());
        painter->drawRoundedRect(area, 6, 6);
    }
    const int left = area.left() + 8;
    const int width = area.width() - 16;
    const ShownTexts shown = shownTexts(row, option.rect);
    int top = area.top() + padding - 1;
    const QFontMetrics titleMetrics(titleFont());
    painter->setPen(Qt::NoPen);
    painter->setBrush((row.profile ? BrevaneColor::accent() : BrevaneColor::inkFaint()).current());
    painter->drawEllipse(QRectF(left, top + (titleMetrics.height() - 7) / 2.0, 7, 7));
    painter->setFont(titleFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(left + 13, top, width - 13, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.title.first());
    top += titleMetrics.height() + 5;
    const QFontMetrics subtitleMetrics(subtitleFont());
    painter->setFont(subtitleFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(left, top, width, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.subtitle.first());
    if (const QString count = row.fieldCountLine(); !count.isEmpty()) {
        top += subtitleMetrics.height() + 5;
        painter->setFont(countFont());
        painter->setPen(BrevaneColor::accent().current());
        painter->drawText(QRect(left, top, width, QFontMetrics(countFont()).height()), Qt::AlignLeft | Qt::AlignVCenter,
                          count);
    }
    // An option may come without a widget, and the focus ring needs one to decide whether it
    // shows.
    if (option.state & QStyle::State_HasFocus && option.widget && BrevaneFocusRing::shows(option.widget))
        BrevaneFocusRing::paint(*painter, QRectF(area), 6.0);
    painter->restore();
}

bool InterviewCaseDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // A case title or a recording name cut to the rail is whole in the row's tooltip.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const InterviewCaseRow &row = caseAt(index);
        // Cut against the same row rectangle that painting uses, so what counts as cut here is
        // what the reader sees shortened.
        const ShownTexts shown = shownTexts(row, option.rect);
        QStringList cut;
        if (shown.title.isCut)
            cut.append(row.title());
        if (shown.subtitle.isCut)
            cut.append(row.subtitle());
        if (showCutTextsWhole(event, view, cut))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
