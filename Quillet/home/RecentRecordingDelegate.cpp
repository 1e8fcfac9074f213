/*
 * Draws one recording row of two text lines beside a status pill, and offers the cut texts whole
 * in a tooltip. The pill is placed first and the texts get the width left of it. Painting and the
 * tooltip both go through shownTexts, so the tooltip judges the cut by the same fonts and width as
 * the drawn row.
 */
#include "RecentRecordingDelegate.h"

#include "RecentRecordingListModel.h"
#include "ResearchHomeState.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"
#include "design/RecordingStatusPill.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLocale>
#include <QPainter>

namespace {

constexpr int verticalPadding = 8;

QFont nameFont()
{
    return BrevaneFont::system(13, QFont::DemiBold);
}
QFont detailFont()
{
    return BrevaneFont::system(11);
}

// The cast is unchecked, so the index must be valid and belong directly to a
// RecentRecordingListModel.
const Recording &recordingAt(const QModelIndex &index)
{
    return static_cast<const RecentRecordingListModel *>(index.model())->row(index.row());
}

// Where the status pill of a row is drawn.
QRect pillRect(const Recording &recording, const QRect &row)
{
    // The size is asked for with the same status and nullopt that paint hands to the pill; if they
    // differed, the pill would be drawn in a rectangle measured for another one.
    const QSize pillSize = RecordingStatusPill::sizeFor(recording.status, std::nullopt);
    return { row.right() - pillSize.width(), row.center().y() - pillSize.height() / 2, pillSize.width(),
             pillSize.height() };
}

// The name and the detail line as a row shows them beside its pill, each cut with an ellipsis.
struct ShownTexts
{
    ElidedLines name;
    ElidedLines detail;
};

ShownTexts shownTexts(const Recording &recording, const QRect &row)
{
    // The 12 pixels separate text and pill. In a row 400 wide starting at 0, a pill 80 wide starts
    // at 399 - 80 = 319, leaving 307 for the text. paint subtracts the same gap for its text
    // rectangles, so the two must change together.
    const int textWidth = pillRect(recording, row).left() - 12 - row.left();
    return { ElidedLines::line(recording.displayName, nameFont(), textWidth),
             ElidedLines::line(RecentRecordingDelegate::detailLine(recording.durationSeconds, recording.updatedAt),
                               detailFont(), textWidth) };
}

} // namespace

QString RecentRecordingDelegate::detailLine(double durationSeconds, const QDateTime &updatedAt)
{
    const QLocale locale;
    // The time may be held in UTC or another zone, so it is converted before being split into date
    // and time; near midnight the date can change too.
    const QDateTime local = updatedAt.toLocalTime();
    return ResearchHomeState::shortDuration(durationSeconds) + QStringLiteral(" \u00b7 ")
        + QCoreApplication::translate("ResearchHome", "updated %1")
              .arg(locale.toString(local.date(), QLocale::ShortFormat) + u' '
                   + locale.toString(local.time(), QLocale::ShortFormat));
}

QSize RecentRecordingDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height depends on the fonts alone, so all rows are equally high. With font heights of 16
    // and 14 it is 16 + 16 + 3 + 14 + 1 = 50, the last pixel being for the separator.
    const int height
        = 2 * verticalPadding + QFontMetrics(nameFont()).height() + 3 + QFontMetrics(detailFont()).height() + 1;
    return { option.widget ? option.widget->width() : option.rect.width(), height };
}

void RecentRecordingDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const Recording &recording = recordingAt(index);
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The hover tint goes down first, so that the pill and the texts lie on top of it.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, BrevaneColor::accent().withOpacity(0.05).current());

    const QRect pill = pillRect(recording, row);
    RecordingStatusPill::paint(*painter, pill, recording.status, std::nullopt, 0);

    const int textWidth = pill.left() - 12 - row.left();
    const ShownTexts shown = shownTexts(recording, row);
    const QFontMetrics nameMetrics(nameFont());
    int top = row.top() + verticalPadding;
    painter->setFont(nameFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(row.left(), top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.name.first());
    top += nameMetrics.height() + 3;
    const QFontMetrics detailMetrics(detailFont());
    painter->setFont(detailFont());
    painter->setPen(BrevaneColor::inkFaint().current());
    painter->drawText(QRect(row.left(), top, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.detail.first());

    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(BrevaneColor::paperLine().current(), 1.0));
        painter->drawLine(QPointF(row.left(), row.bottom() + 0.5), QPointF(row.right(), row.bottom() + 0.5));
    }
    if (option.state & QStyle::State_HasFocus && option.widget && BrevaneFocusRing::shows(option.widget))
        BrevaneFocusRing::paint(*painter, QRectF(row).adjusted(1, 1, -1, -1), 6.0);
    painter->restore();
}

bool RecentRecordingDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // A name (or the line under it) cut beside the pill is whole in the row's tooltip.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const Recording &recording = recordingAt(index);
        const ShownTexts shown = shownTexts(recording, option.rect);
        // Gathers the full form of just those texts that were elided, the name before the detail
        // line. The base class takes over when the call below reports nothing shown.
        QStringList cut;
        if (shown.name.isCut)
            cut.append(recording.displayName);
        if (shown.detail.isCut)
            cut.append(detailLine(recording.durationSeconds, recording.updatedAt));
        if (showCutTextsWhole(event, view, cut))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
