/*
 * Lays out and draws a recording's sidebar entry as a title with an optional status pill beneath.
 * One test, showsPill, decides both the height reserved and whether a pill is drawn, so measuring
 * and painting agree.
 */
#include "RecordingSidebarRow.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/RecordingStatusPill.h"

#include <QPainter>
#include <QPainterPath>

bool RecordingSidebarRow::showsPill() const
{
    return override || recording.status != RecordingStatus::transcribed;
}

bool RecordingSidebarRow::isRunning() const
{
    // A present override decides alone: a stored transcribing status does not count as running
    // while the override is of another kind.
    return override ? override->kind() == RecordingStatusOverride::Kind::progress
                    : recording.status == RecordingStatus::transcribing;
}

int RecordingSidebarRow::height(int titleHeight) const
{
    if (!showsPill())
        return titleHeight;
    return titleHeight + RecordingStatusPill::sizeFor(recording.status, override).height() + 2;
}

void RecordingSidebarRow::paint(QPainter &painter, const QRect &titleRect, const QColor &textColour, bool selected,
                                int spinnerAngle) const
{
    // The name is medium weight, so it reads as the row's title above its status pill.
    painter.setFont(BrevaneFont::system(13, QFont::Medium));
    painter.setPen(textColour);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(recording.displayName, Qt::ElideRight, titleRect.width()));
    if (!showsPill())
        return;
    QSize pill = RecordingStatusPill::sizeFor(recording.status, override);
    pill.setWidth(std::min(pill.width(), titleRect.width()));
    // QRect's bottom() is top + height - 1, so the pill overlaps the title rectangle's last four
    // pixels. With a title at 0, 24 high, and a 16-high pill, it spans 20 to 36 of a 42-high row.
    const QRect pillRect(titleRect.left(), titleRect.bottom() - 3, pill.width(), pill.height());
    if (selected) {
        QPainterPath backing;
        backing.addRoundedRect(QRectF(pillRect), pillRect.height() / 2.0, pillRect.height() / 2.0);
        painter.fillPath(backing, BrevaneColor::paper().current());
    }
    RecordingStatusPill::paint(painter, pillRect, recording.status, override, spinnerAngle);
}
