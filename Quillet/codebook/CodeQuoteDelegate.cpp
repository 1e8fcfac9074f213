/*
 * Paints each quotation row, tells the list how tall it is, and turns clicks on its two footer
 * buttons into signals. layoutFor() computes a row's geometry, and painting, hit tests, tooltips
 * and exact heights all use it, so a change there moves them together. Heights work in two stages:
 * sizeHint() gives a cheap guess for an unmeasured closed row, and measure() stores the exact
 * height, keyed by quotation and open state. The cache holds for one viewport width and is emptied
 * when measuringWidth() sees another or the model resets. estimatedHeight() repeats the closed
 * layout's spacing and must change with it.
 */
#include "CodeQuoteDelegate.h"

#include "CodeBrowserState.h"
#include "CodeQuoteListModel.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbol.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int padding = 12;
constexpr int rowGap = 4;
constexpr int contextInset = 8;
constexpr int iconSize = 12;
constexpr int iconGap = 4;
constexpr int buttonGap = 8;

QFont quoteFont()
{
    return BrevaneFont::serif(15);
}

QFont contextFont(QFont::Weight weight = QFont::Normal)
{
    return BrevaneFont::system(12, weight);
}

QFont footerFont()
{
    return BrevaneFont::system(11);
}

QString contextButtonTitle(bool isOpen)
{
    return isOpen ? CodeQuoteDelegate::tr("Hide context") : CodeQuoteDelegate::tr("Show context");
}

QString openButtonTitle()
{
    return CodeQuoteDelegate::tr("Open in Transcript");
}

int buttonWidth(const QString &title)
{
    return iconSize + iconGap + QFontMetrics(footerFont()).horizontalAdvance(title);
}

// The context line's height: "Speaker:" in medium weight beside the wrapped text.
int contextHeight(const CodeQuote::Context &context, int width)
{
    // These widths mirror the offsets in paintContext(); if only one side changes, the measured
    // height no longer fits the drawn lines.
    const int speakerWidth = context.speakerName.isEmpty()
        ? 0
        : QFontMetrics(contextFont(QFont::Medium)).horizontalAdvance(context.speakerName + u':') + 4;
    // The wrap width stays at 40 pixels or more even beside a long speaker name, and the very tall
    // rectangle leaves room for the wrapped lines.
    return QFontMetrics(contextFont())
        .boundingRect(QRect(0, 0, std::max(width - contextInset - speakerWidth, 40), 100000), Qt::TextWordWrap,
                      context.text)
        .height();
}

void paintContext(QPainter *painter, const CodeQuote::Context &context, const QRect &area)
{
    painter->fillRect(QRect(area.left(), area.top(), 2, area.height()), BrevaneColor::paperLine().current());
    int left = area.left() + contextInset;
    painter->setPen(BrevaneColor::inkSoft().current());
    if (!context.speakerName.isEmpty()) {
        painter->setFont(contextFont(QFont::Medium));
        const QString speaker = context.speakerName + u':';
        painter->drawText(QRect(left, area.top(), area.width(), area.height()), Qt::AlignLeft | Qt::AlignTop, speaker);
        left += painter->fontMetrics().horizontalAdvance(speaker) + 4;
    }
    painter->setFont(contextFont());
    painter->drawText(QRect(left, area.top(), area.right() - left, area.height()),
                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, context.text);
}

} // namespace

// Rectangles are in the same coordinates as the row rectangle passed in, so they serve directly
// for painting and for mouse positions. Without a quotation they stay empty and height is 0.
struct CodeQuoteDelegate::Layout
{
    std::optional<CodeQuote::Context> previous;
    std::optional<CodeQuote::Context> next;
    QRect previousRect;
    QRect quoteRect;
    QRect nextRect;
    QRect sourceRect;
    QRect contextButton;
    QRect openButton;
    int height = 0;
};

CodeQuoteDelegate::CodeQuoteDelegate(const CodeBrowserState &state, const CodeQuoteListModel &model,
                                     QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_state(state)
    , m_model(model)
    , m_view(view)
{
    connect(&model, &QAbstractItemModel::modelReset, this, &CodeQuoteDelegate::forgetHeights);
}

CodeQuoteDelegate::Layout CodeQuoteDelegate::layoutFor(const QRect &rowRect, const QModelIndex &index) const
{
    Layout layout;
    const CodeQuote *quote = m_model.quote(index);
    if (!quote)
        return layout;
    const bool isOpen = m_state.isExpanded(quote->id);
    // A row rectangle without a width falls back to the viewport, and no row is laid out for less
    // than 200 pixels.
    const int width = std::max(rowRect.width() > 0 ? rowRect.width() : m_view->viewport()->width(), 200);
    const int left = rowRect.left() + padding;
    const int textWidth = width - padding * 2;
    int y = rowRect.top() + rowGap + 4;

    // Context is copied only for an open row, so an empty optional below means either a closed row
    // or no neighbouring line.
    if (isOpen) {
        layout.previous = quote->previousContext;
        layout.next = quote->nextContext;
    }
    if (layout.previous) {
        layout.previousRect = QRect(left, y, textWidth, contextHeight(*layout.previous, textWidth));
        // QRect::bottom() is top plus height minus 1, hence the + 1: a rectangle at 20 with height
        // 30 ends at 49, which leaves y at 50 + 4 = 54.
        y = layout.previousRect.bottom() + 1 + rowGap;
    }
    if (isOpen)
        y += 4;
    const int quoteHeight = QFontMetrics(quoteFont())
                                .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, quote->text)
                                .height();
    layout.quoteRect = QRect(left, y, textWidth, quoteHeight);
    y = layout.quoteRect.bottom() + 1 + rowGap + (isOpen ? 4 : 0);
    if (layout.next) {
        layout.nextRect = QRect(left, y, textWidth, contextHeight(*layout.next, textWidth));
        y = layout.nextRect.bottom() + 1 + rowGap;
    }

    y += 2;
    const int footerHeight = std::max(QFontMetrics(footerFont()).height(), iconSize) + 4;
    const int openWidth = buttonWidth(openButtonTitle());
    const int contextWidth = buttonWidth(contextButtonTitle(isOpen));
    // The footer is filled from the right: with a text width of 376 and an open button of 120,
    // that button starts 256 pixels in, the context button ends 8 pixels before it, and the source
    // line gets what remains, down to nothing.
    layout.openButton = QRect(left + textWidth - openWidth, y, openWidth, footerHeight);
    layout.contextButton = QRect(layout.openButton.left() - buttonGap - contextWidth, y, contextWidth, footerHeight);
    layout.sourceRect = QRect(left, y, std::max(layout.contextButton.left() - buttonGap - left, 0), footerHeight);
    y += footerHeight + rowGap + 4;
    // Relative to the row's top, so measuring at 0 gives the height for a row anywhere in the
    // list.
    layout.height = y - rowRect.top();
    return layout;
}

QRect CodeQuoteDelegate::contextButtonRect(const QRect &rowRect, const QModelIndex &index) const
{
    return layoutFor(rowRect, index).contextButton;
}

QRect CodeQuoteDelegate::openButtonRect(const QRect &rowRect, const QModelIndex &index) const
{
    return layoutFor(rowRect, index).openButton;
}

// Must run before a height is looked up for sizing: a changed width rewraps the text, so the
// stored heights are dropped here.
int CodeQuoteDelegate::measuringWidth() const
{
    const int width = m_view->viewport()->width();
    if (width != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width;
    }
    return width;
}

int CodeQuoteDelegate::estimatedHeight(const CodeQuote &quote, int width) const
{
    // A closed row is its quotation over the footer; the quotation's lines are guessed from its length. The
    // fonts' measures are taken once: the list asks this of every row it lays out.
    static const int characterWidth = std::max(QFontMetrics(quoteFont()).averageCharWidth(), 1);
    static const int lineHeight = QFontMetrics(quoteFont()).lineSpacing();
    static const int footerHeight = std::max(QFontMetrics(footerFont()).height(), iconSize) + 4;
    const int textWidth = std::max(width, 200) - padding * 2;
    // 64-bit arithmetic keeps a long text from overflowing. The division rounds up: 100 characters
    // of 8 pixels make 800, and in a text width of 376 that is (800 + 375) / 376 = 3 lines; empty
    // text still counts as one.
    const qint64 advance = qint64(quote.text.size()) * characterWidth;
    const int lines = int(std::max<qint64>(1, (advance + textWidth - 1) / textWidth));
    // The spacing follows layoutFor() for a closed row; a difference would make guesses miss even
    // when the line count is right.
    return rowGap + 4 + lines * lineHeight + rowGap + 2 + footerHeight + rowGap + 4;
}

QSize CodeQuoteDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CodeQuote *quote = m_model.quote(index);
    if (!quote)
        return {};
    const int width = measuringWidth();
    const bool isOpen = m_state.isExpanded(quote->id);
    // The open state is part of the key because the same quotation has two heights, with and
    // without its context.
    const auto height = m_heights.constFind({ quote->id, isOpen });
    if (height != m_heights.cend())
        return QSize(option.rect.width(), *height);
    // Few rows are open: each is measured as it opens.
    if (isOpen) {
        measure(index);
        return QSize(option.rect.width(), m_heights.value({ quote->id, true }));
    }
    // The guess is not cached, so isMeasured() stays false and measure() can still replace it.
    return QSize(option.rect.width(), estimatedHeight(*quote, width));
}

bool CodeQuoteDelegate::isMeasured(const QModelIndex &index) const
{
    const CodeQuote *quote = m_model.quote(index);
    return quote && m_heights.contains({ quote->id, m_state.isExpanded(quote->id) });
}

// Stores the exact height once per key and returns whether the list may be using another one: true
// for a newly measured open row, and for a closed row only when the guess was off. A height
// already stored gives false.
bool CodeQuoteDelegate::measure(const QModelIndex &index) const
{
    const CodeQuote *quote = m_model.quote(index);
    if (!quote)
        return false;
    const int width = measuringWidth();
    const std::pair<QUuid, bool> key { quote->id, m_state.isExpanded(quote->id) };
    if (m_heights.contains(key))
        return false;
    const int height = layoutFor(QRect(0, 0, width, 0), index).height;
    m_heights.insert(key, height);
    return key.second || height != estimatedHeight(*quote, width);
}

void CodeQuoteDelegate::forgetHeights()
{
    m_heights.clear();
}

// Closed rows show no context, so their heights survive a change that touches only the context.
void CodeQuoteDelegate::forgetOpenHeights()
{
    m_heights.removeIf([](const auto &entry) { return entry.key().second; });
}

void CodeQuoteDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CodeQuote *quote = m_model.quote(index);
    if (!quote)
        return;
    const Layout layout = layoutFor(option.rect, index);
    const bool isOpen = m_state.isExpanded(quote->id);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (layout.previous)
        paintContext(painter, *layout.previous, layout.previousRect);
    painter->setFont(quoteFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(layout.quoteRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, quote->text);
    if (layout.next)
        paintContext(painter, *layout.next, layout.nextRect);

    // The font must stay the footer's until both buttons are drawn, because buttonWidth() measured
    // their titles with it.
    painter->setFont(footerFont());
    painter->setPen(BrevaneColor::inkFaint().current());
    painter->drawText(
        layout.sourceRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(m_state.sourceLine(*quote), Qt::ElideRight, layout.sourceRect.width()));

    const qreal ratio = painter->device()->devicePixelRatioF();
    const auto paintButton = [&](const QRect &area, const QString &symbol, const QString &title, const QColor &tint) {
        const QRect icon(area.left(), area.center().y() - iconSize / 2, iconSize, iconSize);
        painter->drawPixmap(icon, BrevaneSymbol::pixmap(symbol, iconSize, tint, ratio));
        painter->setPen(tint);
        painter->drawText(area.adjusted(iconSize + iconGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    };
    paintButton(layout.contextButton, isOpen ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                contextButtonTitle(isOpen), BrevaneColor::inkSoft().current());
    paintButton(layout.openButton, QStringLiteral("arrow.right.circle"), openButtonTitle(),
                BrevaneColor::accent().current());

    // Drawn on the row's last pixel line, inside the gap that layoutFor() leaves below the footer.
    painter->fillRect(QRect(option.rect.left() + padding, option.rect.bottom(), option.rect.width() - padding * 2, 1),
                      BrevaneColor::paperLine().current());
    // The ring shows only while the view itself has the keyboard focus, not merely because the row
    // is current.
    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus())
        BrevaneFocusRing::paint(*painter, QRectF(option.rect).adjusted(2, 1, -2, -1), 6);
    painter->restore();
}

bool CodeQuoteDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Buttons act on release, judged by where the release lands. Returning true ends the handling
    // here; other events go to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const Layout layout = layoutFor(option.rect, index);
            const QPoint at = mouse->position().toPoint();
            if (layout.contextButton.contains(at)) {
                emit contextToggled(index);
                return true;
            }
            if (layout.openButton.contains(at)) {
                emit openRequested(index);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CodeQuoteDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Tested first, because the source line check below does not compare the pointer with that
    // line's rectangle and could otherwise answer over the button too.
    if (event->type() == QEvent::ToolTip && openButtonRect(option.rect, index).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           tr("Jump to this quote in its transcript \u2014 hear it in context, edit it, or recode it"),
                           view);
        return true;
    }
    // The recording and speaker as written, when the line under the quote cut them.
    if (const CodeQuote *quote = m_model.quote(index); quote && event->type() == QEvent::ToolTip) {
        const QString source = m_state.sourceLine(*quote);
        // Judged with the font and width that paint() elides with, so the full text is offered
        // when the drawn line was cut. If it fits, the base class handles the event.
        if (ElidedLines::line(source, footerFont(), layoutFor(option.rect, index).sourceRect.width()).isCut
            && showCutTextsWhole(event, view, { source }))
            return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
