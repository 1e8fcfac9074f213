#include "InterviewCaseDelegate.h"

#include "InterviewCaseListModel.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"

#include <QPainter>

namespace {

constexpr int padding = 8;

const InterviewCaseRow &caseAt(const QModelIndex &index)
{
    return static_cast<const InterviewCaseListModel *>(index.model())->row(index.row());
}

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

} // namespace

InterviewCaseDelegate::InterviewCaseDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowHeight(2 * padding + QFontMetrics(titleFont()).height() + 5 + QFontMetrics(subtitleFont()).height())
    , m_countLineHeight(5 + QFontMetrics(countFont()).height())
{ }

QSize InterviewCaseDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InterviewCaseRow &row = caseAt(index);
    const bool counts = row.profile && !row.profile->attributes.isEmpty();
    return { option.widget ? option.widget->width() : option.rect.width(),
             m_rowHeight + (counts ? m_countLineHeight : 0) };
}

void InterviewCaseDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const InterviewCaseRow &row = caseAt(index);
    const QRect area = option.rect.adjusted(4, 1, -4, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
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
    int top = area.top() + padding - 1;
    const QFontMetrics titleMetrics(titleFont());
    painter->setPen(Qt::NoPen);
    painter->setBrush((row.profile ? BrevaneColor::accent() : BrevaneColor::inkFaint()).current());
    painter->drawEllipse(QRectF(left, top + (titleMetrics.height() - 7) / 2.0, 7, 7));
    painter->setFont(titleFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(left + 13, top, width - 13, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(row.title(), Qt::ElideRight, width - 13));
    top += titleMetrics.height() + 5;
    const QFontMetrics subtitleMetrics(subtitleFont());
    painter->setFont(subtitleFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(left, top, width, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      subtitleMetrics.elidedText(row.subtitle(), Qt::ElideRight, width));
    if (const QString count = row.fieldCountLine(); !count.isEmpty()) {
        top += subtitleMetrics.height() + 5;
        painter->setFont(countFont());
        painter->setPen(BrevaneColor::accent().current());
        painter->drawText(QRect(left, top, width, QFontMetrics(countFont()).height()), Qt::AlignLeft | Qt::AlignVCenter,
                          count);
    }
    if (option.state & QStyle::State_HasFocus && option.widget && BrevaneFocusRing::shows(option.widget))
        BrevaneFocusRing::paint(*painter, QRectF(area), 6.0);
    painter->restore();
}
