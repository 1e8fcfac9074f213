#include "QuestionRailDelegate.h"

#include "InquiryRailModel.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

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
QStringList twoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size())
            lines.last() = QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

} // namespace

QSize QuestionRailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Measured at the width the row is drawn at, the list's viewport, which a vertical scroll bar narrows.
    const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
    const int rowWidth = list ? list->viewport()->width() : option.rect.width();
    const int textWidth = std::max(80, rowWidth - 2 * padding - badgeSize - gap);
    const int lines = int(twoLines(index.data(Qt::DisplayRole).toString(), questionFont(), textWidth).size());
    // No width of its own: the list gives each row its viewport's width, so the rail never scrolls sideways.
    return { 0,
             8 + std::max(1, lines) * QFontMetrics(questionFont()).lineSpacing() + 4
                 + QFontMetrics(countsFont()).height() + 10 };
}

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
    const QRectF background = QRectF(option.rect).adjusted(4, 2, -4, -2);
    QPainterPath shape;
    shape.addRoundedRect(background, 8, 8);
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillPath(shape, BrevaneColor::accent().withOpacity(0.14).current());
    else if (option.state.testFlag(QStyle::State_MouseOver))
        painter->fillPath(shape, BrevaneColor::ink().withOpacity(0.05).current());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (option.state.testFlag(QStyle::State_HasFocus) && view && BrevaneFocusRing::shows(view))
        BrevaneFocusRing::paint(*painter, background, 8);

    const int left = option.rect.left() + padding;
    int y = option.rect.top() + 8;
    paintBadge(*painter, QRectF(left, y, badgeSize, badgeSize));
    const int textLeft = left + badgeSize + gap;
    const int textWidth = option.rect.right() - padding - textLeft;
    painter->setFont(questionFont());
    painter->setPen(BrevaneColor::ink().current());
    const int lineSpacing = QFontMetrics(questionFont()).lineSpacing();
    for (const QString &line : twoLines(index.data(Qt::DisplayRole).toString(), questionFont(), textWidth)) {
        painter->drawText(QRect(textLeft, y, textWidth, lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
    y += 4;
    painter->setFont(countsFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(textLeft, y, textWidth, QFontMetrics(countsFont()).height()),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(InquiryRailModel::CountsRole).toString());
    painter->restore();
}
