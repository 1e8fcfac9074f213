/*
 * Paints each case as a card and turns a click on the card's action into a callback. Painting,
 * clicks and tooltips measure through the same helpers, which keeps what is drawn, where a click
 * counts and which texts the tooltip completes in step. isStacked makes the central choice,
 * whether the counts and the action stand beside the text or on a line under it, and sizeHint has
 * to reserve the height for that line. The gaps are added up in several helpers, so a change to
 * one has to be followed through the others.
 */
#include "CaseRowDelegate.h"

#include "CaseRowListModel.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The gap is part of the row's height: sizeHint adds it to every row but the last, and cardOf
// takes it off again to get the card.
constexpr int rowGap = 8;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 12;
constexpr int railWidth = 4;
constexpr int railHeight = 42;

const CaseComparisonRow &caseAt(const QModelIndex &index)
{
    // The cast is unchecked, so the delegate works only on a view whose model is the
    // CaseRowListModel itself; a proxy model in between would be read as the wrong type.
    return static_cast<const CaseRowListModel *>(index.model())->row(index.row());
}

QFont nameFont()
{
    return BrevaneFont::system(14, QFont::DemiBold);
}
QFont smallFont()
{
    return BrevaneFont::system(10);
}
QFont fieldFont()
{
    return BrevaneFont::system(10, QFont::Medium);
}
QFont actionFont()
{
    return BrevaneFont::system(11, QFont::DemiBold);
}
QFont countFont()
{
    return BrevaneFont::monospace(11, QFont::Bold);
}
QFont badgeFont()
{
    QFont font = BrevaneFont::system(8, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.55);
    return font;
}

BrevaneColorPair railColour(CaseNaming::Tint tint)
{
    switch (tint) {
    case CaseNaming::Tint::danger:
        return BrevaneColor::danger();
    case CaseNaming::Tint::success:
        return BrevaneColor::success();
    case CaseNaming::Tint::inkSoft:
        return BrevaneColor::inkSoft();
    case CaseNaming::Tint::faintAccent:
        break;
    }
    return BrevaneColor::accent().withOpacity(0.5);
}

BrevaneColorPair actionColour(CaseComparisonRow::ActionTint tint)
{
    switch (tint) {
    case CaseComparisonRow::ActionTint::danger:
        return BrevaneColor::danger();
    case CaseComparisonRow::ActionTint::inkSoft:
        return BrevaneColor::inkSoft();
    case CaseComparisonRow::ActionTint::accent:
        break;
    }
    return BrevaneColor::accent();
}

// Widths of the counts and actions: a ledger lays out every one of its rows, often several times, and whether a row
// stacks takes four widths. The texts are few (small numbers, a handful of actions), so each is measured once.
class TextWidths
{
public:
    explicit TextWidths(const QFont &font)
        : m_metrics(font)
    { }

    // The cache is keyed by the text alone, which is enough because the font is fixed when the
    // object is made; another font needs another object.
    int of(const QString &text)
    {
        auto found = m_widths.constFind(text);
        if (found == m_widths.constEnd())
            found = m_widths.insert(text, m_metrics.horizontalAdvance(text));
        return *found;
    }
    int height() const { return m_metrics.height(); }

private:
    QFontMetrics m_metrics;
    QHash<QString, int> m_widths;
};

// Kept for the life of the process: font metrics must not be torn down after the application that made them.
TextWidths &countWidths()
{
    static auto *widths = new TextWidths(countFont());
    return *widths;
}

TextWidths &actionWidths()
{
    static auto *widths = new TextWidths(actionFont());
    return *widths;
}

int countWidth(const CaseComparisonRow &row, int role)
{
    // The floor of 24 gives short counts equal widths: a count 9 wide takes 24, one 30 wide takes
    // 30.
    return std::max(24, countWidths().of(row.countText(role)));
}

int actionWidth(const CaseComparisonRow &row)
{
    return actionWidths().of(row.actionTitle) + 4;
}

// The three counts with the gaps after them.
int countsWidth(const CaseComparisonRow &row)
{
    // With three short counts this is 3 * (24 + 8) = 96. paint steps by the same amounts, so the
    // two have to change together.
    int width = 0;
    for (int role = 0; role < 3; ++role)
        width += countWidth(row, role) + 8;
    return width;
}

// The left edge of the text column within a card.
int textLeft(const QRect &card)
{
    return card.left() + horizontalPadding + railWidth + 12;
}

// Whether the counts and the action go on a line under the text: beside them the name would get less than this.
bool isStacked(const CaseComparisonRow &row, const QRect &card)
{
    // For a card from 0 to 399 with an action width of 64 and counts of 96, besideCounts is 399 -
    // 14 - 64 - 12 - 96 - 8 = 205. The text starts at 30, which leaves 175, so the counts stay
    // beside it; a card 20 narrower leaves 155 and stacks.
    constexpr int narrowestName = 160;
    const int besideCounts = card.right() - horizontalPadding - actionWidth(row) - 12 - countsWidth(row) - 8;
    return besideCounts - textLeft(card) < narrowestName;
}

int countsLineHeight()
{
    return std::max(countWidths().height(), actionWidths().height());
}

QRect cardOf(const QRect &rowRect, const QModelIndex &index)
{
    const bool last = index.row() + 1 >= index.model()->rowCount();
    return rowRect.adjusted(0, 0, 0, last ? 0 : -rowGap);
}

QString unprofiledBadge()
{
    return QCoreApplication::translate("CaseComparison", "UNPROFILED");
}

// The width of the text column: up to the counts beside it, or to the card's padding when they are stacked under
// it.
int textColumnWidth(const CaseComparisonRow &row, const QRect &card, const QRect &action)
{
    // The unstacked end is the same sum as besideCounts in isStacked, taken from the action's
    // rectangle instead of the card. A card too narrow for its contents gives 0, not a negative
    // width.
    const int end = isStacked(row, card) ? card.right() - horizontalPadding : action.left() - 12 - countsWidth(row) - 8;
    return std::max(0, end - textLeft(card));
}

int badgeWidth(const CaseComparisonRow &row)
{
    return row.isUnprofiled ? QFontMetrics(badgeFont()).horizontalAdvance(unprofiledBadge()) + 10 : 0;
}

// The case name (beside its badge), the recording and the fields as the text column shows them, each cut with an
// ellipsis to it.
struct ShownTexts
{
    ElidedLines name;
    ElidedLines recording;
    std::optional<ElidedLines> fields;
};

ShownTexts shownTexts(const CaseComparisonRow &row, int textWidth)
{
    // Only the name gives up room for the badge and its gap of 7; the other lines keep the whole
    // column. A badge width of 0 means there is no badge, and then no gap is taken either.
    const int badge = badgeWidth(row);
    ShownTexts shown { ElidedLines::line(row.caseName, nameFont(), std::max(0, textWidth - (badge ? badge + 7 : 0))),
                       ElidedLines::line(row.displayName, smallFont(), textWidth), std::nullopt };
    if (row.attributeLine)
        shown.fields = ElidedLines::line(*row.attributeLine, fieldFont(), textWidth);
    return shown;
}

} // namespace

CaseRowDelegate::CaseRowDelegate(std::function<void(const CaseComparisonRow &)> onAction, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_onAction(std::move(onAction))
{
    // Measured once, since the fonts are the same for every row. The 5s are the gaps between the
    // lines, and paint repeats them as it moves top down.
    m_columnHeight = QFontMetrics(nameFont()).height() + 5 + QFontMetrics(smallFont()).height();
    m_columnHeightWithFields = m_columnHeight + 5 + QFontMetrics(fieldFont()).height();
}

QSize CaseRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CaseComparisonRow &row = caseAt(index);
    const bool last = index.row() + 1 >= index.model()->rowCount();
    const int width = option.widget ? option.widget->width() : option.rect.width();
    int column = row.attributeLine ? m_columnHeightWithFields : m_columnHeight;
    // Only the card's left and right edges matter to isStacked, so a height of 1 will do while the
    // real height is still being worked out.
    if (isStacked(row, QRect(0, 0, width, 1)))
        column += 8 + countsLineHeight();
    // The taller of rail and text sets the height. A text column of 35 gives 24 + 42 = 66, plus 8
    // of gap unless the row is last; one of 70 gives 24 + 70 = 94.
    return { width, 2 * verticalPadding + std::max(railHeight, column) + (last ? 0 : rowGap) };
}

// Paint draws the action in this rectangle, a click has to land in it and the tooltip for cut
// texts leaves it out, so all three follow when the action moves.
QRect CaseRowDelegate::actionRect(const QRect &rowRect, const QModelIndex &index) const
{
    const CaseComparisonRow &row = caseAt(index);
    const QRect card = cardOf(rowRect, index);
    const QFontMetrics metrics(actionFont());
    // Beside the text, centred on the card; stacked, at the right end of the line under it.
    const int middle
        = isStacked(row, card) ? card.bottom() - verticalPadding - countsLineHeight() / 2 : card.center().y();
    return { card.right() - horizontalPadding - actionWidth(row), middle - metrics.height() / 2, actionWidth(row),
             metrics.height() };
}

void CaseRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CaseComparisonRow &row = caseAt(index);
    const QRect card = cardOf(option.rect, index);
    const bool stacked = isStacked(row, card);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath shape;
    const QRectF bounds = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(bounds, 6, 6);
    painter->fillPath(
        shape,
        (row.isRepresented() ? BrevaneColor::paperRaised() : BrevaneColor::paperRaised().withOpacity(0.58)).current());
    QPen outline(row.isRepresented() ? BrevaneColor::paperLine().current()
                                     : BrevaneColor::accent().withOpacity(0.23).current(),
                 1.0);
    if (!row.isRepresented())
        outline.setDashPattern({ 4.0, 4.0 });
    painter->setPen(outline);
    painter->drawPath(shape);

    QPainterPath rail;
    rail.addRoundedRect(
        QRectF(card.left() + horizontalPadding, card.center().y() - railHeight / 2.0, railWidth, railHeight), 3, 3);
    painter->fillPath(rail, railColour(row.tint).current());

    const QRect action = actionRect(option.rect, index);
    painter->setFont(actionFont());
    painter->setPen(actionColour(row.actionTint).current());
    painter->drawText(action, Qt::AlignCenter, row.actionTitle);

    // The three counts, right to left from the action, on its line.
    const QRect countsLine = stacked
        ? QRect(card.left(), action.center().y() - countsLineHeight() / 2, card.width(), countsLineHeight())
        : card;
    // Starting 12 left of the action and going from role 2 down to 0 puts role 0 leftmost. After
    // the last count, right has moved by countsWidth, and the text column ends 8 further left.
    int right = action.left() - 12;
    painter->setFont(countFont());
    const BrevaneColorPair countColours[]
        = { BrevaneColor::success(), BrevaneColor::danger(), BrevaneColor::inkSoft() };
    for (int role = 2; role >= 0; --role) {
        const int width = countWidth(row, role);
        painter->setPen(countColours[role].current());
        painter->drawText(QRect(right - width, countsLine.top(), width, countsLine.height()), Qt::AlignCenter,
                          row.countText(role));
        right -= width + 8;
    }

    const int left = textLeft(card);
    const int textWidth = textColumnWidth(row, card, action);
    const ShownTexts shown = shownTexts(row, textWidth);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics smallMetrics(smallFont());
    const int columnHeight = row.attributeLine ? m_columnHeightWithFields : m_columnHeight;
    // Stacked text hangs from the top, as the line under it holds the counts; otherwise the column
    // is centred on the card, using the same height that sizeHint reckoned with.
    int top = stacked ? card.top() + verticalPadding : card.center().y() - columnHeight / 2;

    // The shortened name is kept because the badge follows the text as drawn, not the full name.
    const QString &name = shown.name.first();
    painter->setFont(nameFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(left, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (const int badge = badgeWidth(row)) {
        // The capsule is the badge font's height plus 6, centred on the name's line: with heights
        // of 17 and 10 it starts (17 - 10 - 6) / 2 = 0.5 below top.
        const QRectF capsule(left + nameMetrics.horizontalAdvance(name) + 7,
                             top + (nameMetrics.height() - QFontMetrics(badgeFont()).height() - 6) / 2.0, badge,
                             QFontMetrics(badgeFont()).height() + 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(BrevaneColor::inkFaint().withOpacity(0.11).current());
        painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter->setFont(badgeFont());
        painter->setPen(BrevaneColor::inkFaint().current());
        painter->drawText(capsule, Qt::AlignCenter, unprofiledBadge());
    }
    top += nameMetrics.height() + 5;
    painter->setFont(smallFont());
    painter->setPen(BrevaneColor::inkSoft().current());
    painter->drawText(QRect(left, top, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      shown.recording.first());
    if (shown.fields) {
        top += smallMetrics.height() + 5;
        const QFontMetrics fieldMetrics(fieldFont());
        painter->setFont(fieldFont());
        painter->setPen(BrevaneColor::accent().current());
        painter->drawText(QRect(left, top, textWidth, fieldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          shown.fields->first());
    }
    if (option.state & QStyle::State_HasFocus && option.widget && BrevaneFocusRing::shows(option.widget))
        BrevaneFocusRing::paint(*painter, QRectF(card).adjusted(1, 1, -1, -1), 6.0);
    painter->restore();
}

// An invalid index does nothing. For a valid one m_onAction has to hold a callable, since calling
// an empty std::function throws.
void CaseRowDelegate::trigger(const QModelIndex &index) const
{
    if (index.isValid())
        m_onAction(caseAt(index));
}

bool CaseRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // The action is triggered by the release, not the press. Returning true marks the event as
    // handled; false leaves it to the view, as for a release elsewhere on the card.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !actionRect(option.rect, index).contains(mouse->position().toPoint()))
        return false;
    trigger(index);
    return true;
}

bool CaseRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // Away from the action, what the text column cut is whole in the tooltip; on it, what the action does.
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QRect action = actionRect(option.rect, index);
        if (!action.contains(event->pos())) {
            const CaseComparisonRow &row = caseAt(index);
            // The texts are cut again to the width that paint uses, so a line counts as cut here
            // when it was drawn with an ellipsis.
            const ShownTexts shown = shownTexts(row, textColumnWidth(row, cardOf(option.rect, index), action));
            QStringList cut;
            if (shown.name.isCut)
                cut.append(row.caseName);
            if (shown.recording.isCut)
                cut.append(row.displayName);
            if (shown.fields && shown.fields->isCut)
                cut.append(*row.attributeLine);
            if (showCutTextsWhole(event, view, cut))
                return true;
        }
    }
    // Over the action, or when no cut text was shown, the base class answers with the model's own
    // tooltip text.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
