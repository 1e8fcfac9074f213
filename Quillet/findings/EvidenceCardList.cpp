/*
 * Shows evidence links as a list of painted cards and turns clicks and keys into actionRequested
 * signals that carry the link. The list holds the row model, and its delegate EvidenceCard reads
 * the rows from there. EvidenceCard::layout() is the shared source of geometry: sizeHint(),
 * paint(), editorEvent() and actionRect() all call it, so row heights, drawn labels and click
 * areas agree as long as they use the same width. Nothing is opened, edited or removed here; that
 * is left to the receiver of the signal.
 */
#include "EvidenceCardList.h"

#include "FindingsPalette.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbol.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The gap belongs to the row: layout() takes it off the bottom of the row's rectangle and
// sizeHint() adds it back to the height.
constexpr int cardGap = 8;
constexpr int inset = 14;
constexpr int lineHeight = 18;

QFont sourceFont()
{
    return BrevaneFont::system(11, QFont::Medium);
}

QFont quoteFont()
{
    return BrevaneFont::serif(16, QFont::DemiBold);
}

QFont noteFont()
{
    return BrevaneFont::system(12);
}

QFont actionFont()
{
    return BrevaneFont::system(11, QFont::DemiBold);
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// Upper case changes the width of the text, so layout() measures this string and paint() draws the
// same one.
QString badgeText(FindingEvidence::Role role)
{
    return displayName(role).toUpper();
}

// The action titles are functions so that they are translated at each use, and so that measuring
// and drawing share one text.
QString openTitle()
{
    return QCoreApplication::translate("EvidenceCard", "Open in Transcript");
}

QString editTitle()
{
    return QCoreApplication::translate("EvidenceCard", "Edit Reading");
}

QString removeTitle()
{
    return QCoreApplication::translate("EvidenceCard", "Remove");
}

// A symbol takes 16 pixels, 12 for the picture and 4 of space, and the text gets 4 more as slack.
// A title 60 wide needs 80 with a symbol and 64 without.
int actionWidth(const QString &title, bool withSymbol)
{
    return QFontMetrics(actionFont()).horizontalAdvance(title) + (withSymbol ? 16 : 0) + 4;
}

void drawAction(QPainter &painter, const QRect &bounds, const QString &title, const QString &symbol,
                const BrevaneColorPair &tint)
{
    int x = bounds.left();
    if (!symbol.isEmpty()) {
        // Half of the symbol's 12 pixels is taken off the centre to set it in the middle of the
        // line. The device pixel ratio keeps it sharp on dense screens.
        painter.drawPixmap(QPoint(x, bounds.center().y() - 6),
                           BrevaneSymbol::pixmap(symbol, 12, tint.current(), painter.device()->devicePixelRatioF()));
        x += 16;
    }
    // right() is the last pixel inside a QRect. For an area 80 wide that starts at 0 it is 79, so
    // after the symbol the title gets 79 - 16 = 63 pixels, enough for the 60 measured.
    FindingsPalette::drawLine(painter, QRect(x, bounds.top(), bounds.right() - x, bounds.height()), actionFont(),
                              tint.current(), title);
}

} // namespace

EvidenceCardList::EvidenceCardList(QWidget *parent)
    : FittedListView(parent)
    , m_cards(new FindingsRowsModel<AttachedEvidence>(
          [](const AttachedEvidence &item) {
              return displayName(item.link.role) + QStringLiteral(": ") + quoted(item.text) + QStringLiteral(" \u2014 ")
                  + item.sourceLine();
          },
          this))
{
    setItemDelegate(new EvidenceCard(this));
    setModel(m_cards);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setToolTip(tr("Return opens the excerpt in its transcript, Space edits its reading, Delete removes the link."));
}

// The result is in viewport coordinates, because visualRect() is. For a link whose source is
// missing, the open area is an empty rectangle.
QRect EvidenceCardList::actionRect(int row, Action action) const
{
    const QModelIndex index = m_cards->index(row);
    const EvidenceCard::Layout parts = EvidenceCard::layout(m_cards->row(row), visualRect(index));
    switch (action) {
    case Action::open:
        return parts.open;
    case Action::edit:
        return parts.edit;
    case Action::remove:
        return parts.remove;
    }
    return {};
}

void EvidenceCardList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    // Keys act only on a current row and without modifiers; everything else keeps the list's usual
    // behaviour through the base class.
    if (index.isValid() && event->modifiers() == Qt::NoModifier) {
        // The item is copied, so it stays valid if a receiver changes the rows while the signal is
        // being handled.
        const AttachedEvidence item = m_cards->row(index.row());
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With a missing source there is nothing to open; the key is still used up and doesn't
            // reach the base class.
            if (!item.isMissingSource())
                emit actionRequested(item, Action::open);
            return;
        case Qt::Key_Space:
            emit actionRequested(item, Action::edit);
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            emit actionRequested(item, Action::remove);
            return;
        default:
            break;
        }
    }
    FittedListView::keyPressEvent(event);
}

EvidenceCard::EvidenceCard(EvidenceCardList *list)
    : QStyledItemDelegate(list)
    , m_list(list)
{ }

// Stacks the parts from top to bottom, with y as the next free position. For a row starting at 0,
// with a quote 24 high and no note, the source line is at 14, the quote at 40 and the actions at
// 72. The card then ends at 72 + 18 + 14 - 1 = 103, so it is 104 high and its row 112.
EvidenceCard::Layout EvidenceCard::layout(const AttachedEvidence &item, const QRect &bounds)
{
    Layout parts;
    parts.card = bounds.adjusted(0, 0, 0, -cardGap);
    const QRect inner = parts.card.adjusted(inset, inset, -inset, -inset);
    int y = inner.top();
    const int badgeWidth
        = QFontMetrics(FindingsPalette::captionFont(9, 0.65)).horizontalAdvance(badgeText(item.link.role)) + 14;
    parts.badge = QRect(inner.left(), y + 1, badgeWidth, 16);
    // As right() lies inside the badge, adding 9 leaves 8 free pixels between badge and source.
    parts.source = QRect(parts.badge.right() + 9, y, inner.right() - parts.badge.right() - 9, lineHeight);
    y += lineHeight + 8;
    const int quoteHeight = FindingsPalette::wrappedHeight(quoteFont(), quoted(item.text), inner.width());
    parts.quote = QRect(inner.left(), y, inner.width(), quoteHeight);
    y += quoteHeight;
    // Without a note both note rectangles stay empty and take no space. paint() has to make the
    // same test before it draws them.
    if (!item.link.note.isEmpty()) {
        y += 10;
        parts.noteCaption = QRect(inner.left(), y, inner.width(), 12);
        // The caption's 12 pixels and 3 of space.
        y += 15;
        const int noteHeight = FindingsPalette::wrappedHeight(noteFont(), item.link.note, inner.width());
        parts.note = QRect(inner.left(), y, inner.width(), noteHeight);
        y += noteHeight;
    }
    y += 8;
    if (!item.isMissingSource())
        parts.open = QRect(inner.left(), y, actionWidth(openTitle(), true), lineHeight);
    const int removeWidth = actionWidth(removeTitle(), false);
    // The actions on the right are placed from the edge inwards. With the inner edge at 185 and a
    // width of 50, the left side is 185 - 50 + 1 = 136, and the last pixel falls on 185 again.
    // Edit then ends 14 pixels before that.
    parts.remove = QRect(inner.right() - removeWidth + 1, y, removeWidth, lineHeight);
    const int editWidth = actionWidth(editTitle(), true);
    parts.edit = QRect(parts.remove.left() - 14 - editWidth, y, editWidth, lineHeight);
    // Replaces the bottom taken from the bounds, so the card's height follows from its content
    // alone.
    parts.card.setBottom(y + lineHeight + inset - 1);
    return parts;
}

QSize EvidenceCard::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The 200 keeps texts from being wrapped into a very narrow column while the viewport is
    // small. The height of 10000 is only a placeholder, since layout() sets the card's bottom
    // itself.
    const int width = qMax(200, m_list->viewport()->width());
    const Layout parts = layout(m_list->cards().row(index.row()), QRect(0, 0, width, 10000));
    return { width, parts.card.height() + cardGap };
}

void EvidenceCard::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AttachedEvidence &item = m_list->cards().row(index.row());
    const Layout parts = layout(item, option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Moving the outline in by half a pixel puts the 1-pixel pen on whole pixels; otherwise
    // antialiasing would spread it over two.
    card.addRoundedRect(QRectF(parts.card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(card, BrevaneColor::paperRaised().current());
    painter->setPen(QPen(BrevaneColor::paperLine().current(), 1));
    painter->drawPath(card);

    const BrevaneColorPair roleTint = FindingsPalette::roleColour(item.link.role);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(parts.badge), 8, 8);
    painter->fillPath(capsule, roleTint.withOpacity(0.13).current());
    FindingsPalette::drawLine(*painter, parts.badge, FindingsPalette::captionFont(9, 0.65), roleTint.current(),
                              badgeText(item.link.role), Qt::AlignCenter);
    FindingsPalette::drawLine(*painter, parts.source, sourceFont(), BrevaneColor::inkSoft().current(),
                              item.sourceLine());
    FindingsPalette::drawWrapped(*painter, parts.quote, quoteFont(), BrevaneColor::ink().current(), quoted(item.text));
    if (!item.link.note.isEmpty()) {
        FindingsPalette::drawLine(*painter, parts.noteCaption, FindingsPalette::captionFont(9, 0.7),
                                  BrevaneColor::inkFaint().current(), tr("RESEARCH NOTE"));
        FindingsPalette::drawWrapped(*painter, parts.note, noteFont(), BrevaneColor::inkSoft().current(),
                                     item.link.note);
    }
    // The open area is empty when the source is missing, so such a card offers only edit and
    // remove.
    if (!parts.open.isEmpty())
        drawAction(*painter, parts.open, openTitle(), QStringLiteral("arrow.right"), BrevaneColor::accent());
    drawAction(*painter, parts.edit, editTitle(), QStringLiteral("pencil"), BrevaneColor::inkSoft());
    drawAction(*painter, parts.remove, removeTitle(), QString(), BrevaneColor::danger());
    // Drawn last, so that the ring lies over the card's outline.
    if (m_list->currentIndex() == index && BrevaneFocusRing::shows(m_list))
        BrevaneFocusRing::paint(*painter, QRectF(parts.card), 8);
    // The view uses one painter for all its rows, so the pen and render hint set here must not
    // carry over to the next.
    painter->restore();
}

bool EvidenceCard::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Actions fire on release of the left button. Other events return false, which leaves them to
    // the view.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *click = static_cast<QMouseEvent *>(event);
    if (click->button() != Qt::LeftButton)
        return false;
    // Copied for the same reason as in keyPressEvent(): a receiver may change the rows during the
    // signal.
    const AttachedEvidence item = m_list->cards().row(index.row());
    const Layout parts = layout(item, option.rect);
    const QPoint at = click->position().toPoint();
    // An empty rectangle contains no point, so a missing source can't be opened by a click either.
    // A click beside the three areas returns false and counts as not handled.
    if (parts.open.contains(at))
        emit m_list->actionRequested(item, EvidenceCardList::Action::open);
    else if (parts.edit.contains(at))
        emit m_list->actionRequested(item, EvidenceCardList::Action::edit);
    else if (parts.remove.contains(at))
        emit m_list->actionRequested(item, EvidenceCardList::Action::remove);
    else
        return false;
    return true;
}
