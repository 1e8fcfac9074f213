/*
 * Supplies the rows of a card list and draws each as a rounded card with a dot, title, badge,
 * optional subtitle and, for a finding, a row of three counts. The delegate reaches past the
 * model's roles and takes the whole card from the model, so a view using it needs a
 * ThreadCardModel directly behind it. Measuring, painting and the tooltip share the same font and
 * geometry helpers; a change to one spacing has to be carried through sizeHint() and paint()
 * alike, or content no longer fits its row.
 */
#include "ThreadCard.h"

#include "ThreadCardDelegate.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

// Only the title and the id leave through roles; the delegate gets the other fields through
// cardOf(). The title also answers the accessible text role, since a painted card has no widgets
// for a screen reader to read.
QVariant ThreadCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row(index.row()).title;
    if (role == IdRole)
        return idData(index);
    return {};
}

namespace {

// Accent leaves the switch and shares the final return, so a value outside the enumeration is also
// drawn in accent. Having no default label lets the compiler warn when a new tint is not handled.
const BrevaneColorPair &colourOf(ThreadCard::Tint tint)
{
    switch (tint) {
    case ThreadCard::Tint::success:
        return BrevaneColor::success();
    case ThreadCard::Tint::danger:
        return BrevaneColor::danger();
    case ThreadCard::Tint::inkSoft:
        return BrevaneColor::inkSoft();
    case ThreadCard::Tint::accent:
        break;
    }
    return BrevaneColor::accent();
}

QFont metricFont()
{
    QFont font = BrevaneFont::system(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

// Null when the index is invalid or belongs to another model, such as a proxy. The pointer refers
// to the model's own row, so use it within the current call and don't keep it across a model
// change.
const ThreadCard *cardOf(const QModelIndex &index)
{
    const auto *model = dynamic_cast<const ThreadCardModel *>(index.model());
    return model ? &model->row(index.row()) : nullptr;
}

QFont titleFont()
{
    return BrevaneFont::system(13, QFont::DemiBold);
}

QFont subtitleFont()
{
    return BrevaneFont::system(12);
}

// The half pixels centre the one-pixel border on whole pixels so that it stays sharp. Top and
// bottom together give up 6 pixels, the same 6 that sizeHint() adds: a row 60 high holds a card 54
// high, with a 6-pixel gap to the next card.
QRectF boundsOf(const QRect &rowRect)
{
    return QRectF(rowRect).adjusted(0.5, 3.5, -0.5, -2.5);
}

QFont badgeFont()
{
    return BrevaneFont::monospace(10, QFont::Bold);
}

// The title and the claim or writing of a card, as a card of `rowRect` shows them: the title on one line, the
// rest on two at most, each cut with an ellipsis where it runs on.
struct ShownTexts
{
    ElidedLines title;
    ElidedLines subtitle;
};

// The left edge of a card's texts, and their width beside the badge.
int columnLeft(const QRectF &bounds)
{
    // 14 is the card's inner padding; 16 holds the 8-pixel dot and an equal gap after it.
    return int(bounds.left()) + 14 + 16;
}

// The badge takes its measured width and a 16-pixel gap from the texts. In a row 300 wide starting
// at 0, the right edge is 299 - 14 = 285; with a 50-pixel badge and the texts starting at 30, 285
// - 50 - 16 - 30 leaves 189.
int columnWidth(const ThreadCard &card, const QRectF &bounds)
{
    const int right = int(bounds.right()) - 14;
    return right - QFontMetrics(badgeFont()).horizontalAdvance(card.badge) - 16 - columnLeft(bounds);
}

// Used for both painting and the tooltip, so what counts as cut is decided on exactly the text and
// width that are drawn.
ShownTexts shownTexts(const ThreadCard &card, const QRectF &bounds)
{
    const int width = columnWidth(card, bounds);
    return { ElidedLines::line(card.title, titleFont(), width),
             card.subtitle.isEmpty() ? ElidedLines() : ElidedLines::wrap(card.subtitle, subtitleFont(), width, 2) };
}

} // namespace

QSize ThreadCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThreadCard *card = cardOf(index);
    int height = 12 + QFontMetrics(titleFont()).height() + 12;
    // Two lines are reserved even for a subtitle that fills one, so the height follows from the
    // card's kind and whether it has a subtitle, not from the view's width. With a title height of
    // 16, line spacing of 15 and metric height of 11, a finding gets 40 + 32 + 19 + 6 = 97.
    if (card && !card->subtitle.isEmpty())
        height += 2 * QFontMetrics(subtitleFont()).lineSpacing() + 2;
    if (card && card->kind == ThreadCard::Kind::finding)
        height += QFontMetrics(metricFont()).height() + 8;
    return { option.rect.width(), height + 6 };
}

void ThreadCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThreadCard *card = cardOf(index);
    if (!card)
        return;
    // Pen, brush, font and render hint all change below, and the view goes on to paint other rows
    // with the same painter. The early return stays above this line so that save and restore
    // remain paired.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = boundsOf(option.rect);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    painter->fillPath(shape,
                      option.state.testFlag(QStyle::State_MouseOver)
                          ? BrevaneColor::accent().withOpacity(0.06).current()
                          : BrevaneColor::paperRaised().current());
    painter->setPen(QPen(BrevaneColor::paperLine().current(), 1));
    painter->drawPath(shape);
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (option.state.testFlag(QStyle::State_HasFocus) && view && BrevaneFocusRing::shows(view))
        BrevaneFocusRing::paint(*painter, bounds, 6);

    const QColor tint = colourOf(card->tint).current();
    const int left = int(bounds.left()) + 14;
    int y = int(bounds.top()) + 10;
    const QFontMetrics titleMetrics(titleFont());
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    // Centres the dot on the title line: with a title height of 16 it starts 4 pixels down.
    painter->drawEllipse(QRectF(left, y + (titleMetrics.height() - 8) / 2.0, 8, 8));

    // The right column: the badge above "Open" for a finding; the badge alone for a memo.
    const int badgeWidth = QFontMetrics(badgeFont()).horizontalAdvance(card->badge);
    const int right = int(bounds.right()) - 14;
    painter->setFont(badgeFont());
    painter->setPen(tint);
    painter->drawText(QRect(right - badgeWidth, y, badgeWidth, titleMetrics.height()),
                      Qt::AlignRight | Qt::AlignVCenter, card->badge);
    if (card->kind == ThreadCard::Kind::finding) {
        painter->setFont(BrevaneFont::system(11, QFont::DemiBold));
        painter->setPen(BrevaneColor::accent().current());
        // This is painted text, not a button; the delegate handles no click on it.
        painter->drawText(QRect(right - 60, y + titleMetrics.height() + 4, 60, 16), Qt::AlignRight | Qt::AlignVCenter,
                          QObject::tr("Open"));
    }

    const int textLeft = columnLeft(bounds);
    const int textWidth = columnWidth(*card, bounds);
    const ShownTexts shown = shownTexts(*card, bounds);
    painter->setFont(titleFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.title.first());
    y += titleMetrics.height() + 2;
    if (!card->subtitle.isEmpty()) {
        const QFontMetrics subtitleMetrics(subtitleFont());
        painter->setFont(subtitleFont());
        painter->setPen(BrevaneColor::inkSoft().current());
        // Two lines at most: the second ends in an ellipsis where the text runs on.
        int lineTop = y;
        for (const QString &line : shown.subtitle.lines) {
            painter->drawText(QRect(textLeft, lineTop, textWidth, subtitleMetrics.lineSpacing()),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            lineTop += subtitleMetrics.lineSpacing();
        }
        // Moves on by two lines whatever was drawn, matching the space sizeHint() reserved, so the
        // counts sit at the same height under a short claim as under a long one.
        y += 2 * subtitleMetrics.lineSpacing() + 2;
    }
    if (card->kind == ThreadCard::Kind::finding) {
        y += 4;
        int x = textLeft;
        // Draws a number and its label, then moves the captured x past both, so the order of the
        // calls is the order on the card. Both use the metric font's ascent, which puts the larger
        // number on the label's baseline. A number 8 wide and a label 50 wide move x by 8 + 4 + 50
        // + 14 = 76.
        const auto metric = [&](const QString &label, int value, const BrevaneColorPair &colour) {
            painter->setFont(BrevaneFont::system(12, QFont::DemiBold));
            painter->setPen(colour.current());
            const QString number = QString::number(value);
            painter->drawText(QPoint(x, y + QFontMetrics(metricFont()).ascent()), number);
            // Measured while the painter still holds the number's font; after the next setFont()
            // the width would be that of the label's font.
            x += QFontMetrics(painter->font()).horizontalAdvance(number) + 4;
            painter->setFont(metricFont());
            painter->setPen(BrevaneColor::inkFaint().current());
            painter->drawText(QPoint(x, y + QFontMetrics(metricFont()).ascent()), label);
            x += QFontMetrics(metricFont()).horizontalAdvance(label) + 14;
        };
        metric(QObject::tr("SUPPORT"), card->supportCount, BrevaneColor::success());
        metric(QObject::tr("COMPLICATES"), card->complicationCount, BrevaneColor::danger());
        metric(QObject::tr("CASES"), card->caseCount, BrevaneColor::accent());
    }
    painter->restore();
}

bool ThreadCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // A title cut to the card, and a finding's claim cut after its second line, are whole in the card's tooltip. A
    // memo's writing is only begun on its card: the memo shows the rest.
    if (event->type() == QEvent::ToolTip) {
        if (const ThreadCard *card = cardOf(index)) {
            const ShownTexts shown = shownTexts(*card, boundsOf(option.rect));
            QStringList cut;
            if (shown.title.isCut)
                cut.append(card->title);
            if (shown.subtitle.isCut && card->kind == ThreadCard::Kind::finding)
                cut.append(card->subtitle);
            // The list may be empty when nothing is cut; unless the call reports the event as
            // handled, it goes on to the default tooltip handling.
            if (showCutTextsWhole(event, view, cut))
                return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
