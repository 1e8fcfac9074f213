/*
 * Measures, paints and hit-tests the transcript's rows. One function, geometry(), lays out a row
 * from the editor state and the suggestion state, and sizeHint(), paint(), hitTest() and the
 * rectangle queries all build on it, so what is drawn, what is clicked and what is measured agree.
 * Heights are cached by line id, because text layout is costly; whatever changes a row's height
 * must drop its entry through forget(), forgetAll() or one of the setters that clear the cache.
 * Rows are indexes into the state's visible segments, and each public entry checks the range
 * before it lays anything out.
 */
#include "TranscriptLineDelegate.h"

#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptLineText.h"
#include "TranscriptSearch.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneSymbol.h"
#include "design/ElidedLines.h"

#include <BrevaneExport/Timecode.h>
#include <BrevaneModel/GraphemeText.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// Sizes in pixels shared by geometry() and the painting code. Some offsets in both are written out
// as plain numbers, so a change here may need a matching one there.
constexpr int stripeWidth = 4;
constexpr int cardInset = 6;
constexpr int timecodeWidth = 68;
constexpr int columnSpacing = 12;
constexpr int partSpacing = 5;
constexpr int headerHeight = 18;
constexpr int chipHeight = 20;
constexpr int chipSpacing = 6;
// Counted in the chip's width by geometry() and added to the name's offset by paint(); both use it
// so that the name doesn't run under the remove control.
constexpr int excerptMarkWidth = 13;
constexpr int cardPadding = 8;
constexpr int cardRowSpacing = 4;
constexpr int cardMaxWidth = 560;
constexpr int contextMaxLines = 2;
constexpr int rationaleMaxLines = 8;
// More of a model's answer than this never reaches the layout: a card shows a few lines of it at most.
constexpr qsizetype modelTextLimit = 4000;

QFont textFont()
{
    return BrevaneFont::system(13);
}

QFont chipFont()
{
    return BrevaneFont::system(11, QFont::DemiBold);
}

QFont cardTitleFont()
{
    return BrevaneFont::system(12, QFont::DemiBold);
}

QFont cardTextFont()
{
    return BrevaneFont::system(11);
}

QFont cardLabelFont()
{
    QFont font = BrevaneFont::system(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// The model's words as they fit a width: whitespace collapsed, wrapped, at most maxLines, the last one elided when
// more remains. Plain text throughout: markup in the answer is shown as the characters it is.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Bounded before whitespace is collapsed or the text is laid out, so a huge answer costs no
    // more than a long one.
    QString bounded = text.size() > modelTextLimit ? text.left(modelTextLimit) : text;
    // The limit may fall between the two halves of a surrogate pair; a lone first half would be
    // drawn as a broken character, so it is dropped.
    if (!bounded.isEmpty() && bounded.back().isHighSurrogate())
        bounded.chop(1);
    // Remembered here because the layout sees only the bounded text and can't tell that more
    // followed.
    const bool cut = bounded.size() < text.size();
    const QString flat = bounded.simplified();
    QStringList lines;
    if (flat.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    const QFontMetrics metrics(font);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool elided = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line. With maxLines 2, the first pass appends a line as wrapped; on
        // the second, lines.size() is 1, so this branch takes everything from there on and elides
        // it if it runs past the wrap.
        if (lines.size() == maxLines - 1) {
            const QString rest = flat.mid(line.textStart());
            elided = line.textStart() + line.textLength() < flat.size();
            // Eliding starts from the whole remainder, not from the wrapped line, so the ellipsis
            // comes after as much text as the width allows. The 1000-character bound keeps that
            // measurement short.
            lines.append(elided ? metrics.elidedText(rest.left(1000), Qt::ElideRight, width) : rest.trimmed());
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Covers text that was cut at the limit and yet fits its lines, for example when most of it
    // was whitespace. The ellipsis still shows that something is left out, and eliding again keeps
    // the line within the width.
    if (cut && !elided && !lines.isEmpty())
        lines.last() = metrics.elidedText(lines.last() + QStringLiteral(" \u2026"), Qt::ElideRight, width);
    return lines;
}

// Gives 0 for an empty list, so an absent part doesn't widen the card or note around it.
int widestLine(const QStringList &lines, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Uses the style's own font and padding, the same style object type that paintButton() draws with,
// so the title fits its box.
QRect buttonRect(const BrevaneButtonStyle &style, const QString &title, QPoint topLeft)
{
    const QFontMetrics metrics(style.font());
    const QMargins padding = style.padding();
    return QRect(topLeft,
                 QSize(metrics.horizontalAdvance(title) + padding.left() + padding.right(),
                       metrics.height() + padding.top() + padding.bottom()));
}

// One source for the button's title: geometry() measures it and paintCard() draws it, so a
// translation changes both together.
QString acceptTitle()
{
    return QCoreApplication::translate("TranscriptEditor", "Accept");
}

QString rejectTitle()
{
    return QCoreApplication::translate("TranscriptEditor", "Reject");
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Lays the text out at the column width; the layout is what is painted and what is measured.
int layoutText(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

// One laid-out chip. The remove box lies inside rect, so a hit test has to try it first; the
// assignment is carried along so that a hit can say which one was meant.
struct ChipBox
{
    QRect rect;
    QRect remove;
    CodeAssignment assignment;
    QString name;
    QColor colour;
    bool excerpt = false;
};

} // namespace

// The suggestion card's parts, in the same coordinates as the row. The context and rationale boxes
// stay null when they have no lines.
struct TranscriptLineDelegate::CardBox
{
    QRect rect;
    QRect symbol;
    QRect title;
    QRect context;
    QRect label;
    QRect rationale;
    QRect accept;
    QRect reject;
    CardContent content;
};

// The complete layout of one row, built afresh on each call and never stored; only its height goes
// into the cache. Rectangles are in the coordinates of the row rectangle passed in.
struct TranscriptLineDelegate::Geometry
{
    QRect card;
    QRect stripe;
    QRect timecode;
    QRect header;
    QRect text;
    QList<ChipBox> chips;
    std::optional<CardBox> suggestionCard;
    QRect note;
    QStringList noteLines;
    bool showsHeader = false;
    bool editing = false;
    int height = 0;
};

// New lines or a changed codebook can alter the height of many rows, since chip widths depend on
// code names, so both signals empty the whole cache.
TranscriptLineDelegate::TranscriptLineDelegate(TranscriptEditorState &state, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
{
    connect(&m_state, &TranscriptEditorState::linesReset, this, &TranscriptLineDelegate::forgetAll);
    connect(&m_state, &TranscriptEditorState::codebookChanged, this, &TranscriptLineDelegate::forgetAll);
}

QString TranscriptLineDelegate::noFitNote()
{
    return QCoreApplication::translate("TranscriptEditor", "The model found no fitting code for this segment.");
}

// Cards and notes add to a row's height, so heights measured with the earlier suggestion state are
// dropped.
void TranscriptLineDelegate::setSuggestions(SuggestionState *suggestions)
{
    m_suggestions = suggestions;
    m_heights.clear();
}

// Affects only the focus ring in paint(), not any size, so the cached heights stay valid.
void TranscriptLineDelegate::setCardFocus(const std::optional<QUuid> &lineId, CardButton button)
{
    m_cardFocusLine = lineId;
    m_cardFocusButton = button;
}

// For a change that touches the height of one line; the next sizeHint() measures it again.
void TranscriptLineDelegate::forget(const QUuid &lineId)
{
    m_heights.remove(lineId);
}

// The wrapping depends on the width, so a new one drops every height. The same width keeps the
// cache, and zero or less, as before the view has a size, is ignored.
void TranscriptLineDelegate::setRowWidth(int width)
{
    if (width == m_rowWidth || width <= 0)
        return;
    m_rowWidth = width;
    m_heights.clear();
}

void TranscriptLineDelegate::forgetAll()
{
    m_heights.clear();
}

// Works from top to bottom with y as the next free pixel row. It reads only the left, top and
// width of rowRect, which is why sizeHint() can pass a height of 0 and get the same layout that
// paint() uses. The row must be in range.
TranscriptLineDelegate::Geometry TranscriptLineDelegate::geometry(const QRect &rowRect, int row) const
{
    Geometry geometry;
    const Segment &line = m_state.visibleSegments().at(row);
    const bool opensTurn = m_state.opensSpeakerTurn(row);
    const bool hasSpeaker = line.speakerId && m_state.speakerLookup().contains(*line.speakerId);
    // An edited line gets a header even in the middle of a speaker's turn, to hold the edited
    // mark. A speaker id that isn't in the lookup counts as no speaker.
    geometry.showsHeader = (opensTurn && hasSpeaker) || line.edited;
    geometry.editing = m_state.editingSegmentId() == line.id;

    // A line that opens a turn gets 6 pixels above it instead of 2, which sets the turns apart.
    const int top = rowRect.top() + (opensTurn ? 6 : 2);
    // The height is 0 for now; the bottom edges of the card and the stripe are set at the end,
    // once y is known.
    geometry.card = QRect(rowRect.left() + cardInset, top - 1, rowRect.width() - 2 * cardInset, 0);
    const int left = geometry.card.left() + 6;
    geometry.stripe = QRect(left, top + 3, stripeWidth, 0);
    geometry.timecode = QRect(left + stripeWidth + columnSpacing, top + 4, timecodeWidth, 16);
    // QRect::right() is the last pixel inside, hence the + 1. For a row starting at 0, the
    // timecode runs from 28 to 95 and the column starts at 95 + 1 + 12 = 108.
    const int columnLeft = geometry.timecode.right() + 1 + columnSpacing;
    // In a row 600 wide the card's right() is 593, so the column gets 593 - 12 - 108 = 473. The
    // floor of 80 keeps a very narrow view from producing a zero or negative width.
    const int columnWidth = std::max(80, geometry.card.right() - 12 - columnLeft);
    int y = top + 3;
    if (geometry.showsHeader) {
        geometry.header = QRect(columnLeft, y, columnWidth, headerHeight);
        y += headerHeight + partSpacing;
    }
    int textHeight = 0;
    // While the line is edited, its text area has a fixed height for the editor, and paint()
    // leaves that area free.
    if (geometry.editing) {
        textHeight = editorHeight;
    } else {
        QTextLayout layout(line.text, textFont());
        // An empty line still gets the height of one text line, so its row doesn't collapse.
        textHeight = std::max(layoutText(layout, columnWidth), QFontMetrics(textFont()).height());
    }
    geometry.text = QRect(columnLeft, y, columnWidth, textHeight);
    y += textHeight;

    const QList<CodeAssignment> accepted = m_state.acceptedAssignments(line.id);
    if (!accepted.isEmpty()) {
        // Counted in graphemes, not UTF-16 units, to compare with the assignment's own range.
        const qint64 textLength = GraphemeText::count(line.text);
        y += partSpacing;
        const QFontMetrics metrics(chipFont());
        int x = columnLeft;
        int rowTop = y;
        for (const CodeAssignment &assignment : accepted) {
            const auto code = m_state.codeLookup().constFind(assignment.codeId);
            // An assignment whose code is not in the lookup gets no chip.
            if (code == m_state.codeLookup().constEnd())
                continue;
            // An excerpt's chip carries the highlighter mark of phrase coding, so a line coded whole and by a
            // phrase with the same code shows two chips that can be told apart.
            const bool excerpt = !assignment.isWholeSegment(textLength);
            // Left margin, excerpt mark if there is one, name, gap, remove control, right margin.
            // A name 50 wide gives a chip of 80, or 93 with the mark.
            const int width = 8 + (excerpt ? excerptMarkWidth : 0) + metrics.horizontalAdvance(code->name) + 4 + 12 + 6;
            // The first test keeps a chip at the start of a row where it is: one that is wider
            // than the column would otherwise wrap onto an empty row and leave a gap above.
            if (x > columnLeft && x + width > columnLeft + columnWidth) {
                x = columnLeft;
                rowTop += chipHeight + chipSpacing;
            }
            ChipBox chip;
            chip.rect = QRect(x, rowTop, width, chipHeight);
            chip.remove = QRect(chip.rect.right() - 6 - 12, rowTop + 4, 12, 12);
            chip.assignment = assignment;
            chip.name = code->name;
            chip.excerpt = excerpt;
            chip.colour = brevaneHexColor(code->colorHex);
            geometry.chips.append(chip);
            x += width + chipSpacing;
        }
        // If every assignment was skipped, the spacing added above is taken back, so the row shows
        // no empty band. Otherwise y moves below the last row of chips.
        y = geometry.chips.isEmpty() ? y - partSpacing : rowTop + chipHeight;
    }

    // The local model's answer under the line: a card to accept or reject, or the note that nothing fits.
    const std::optional<SuggestionUIState> suggestion = m_suggestions ? m_suggestions->stateFor(line.id) : std::nullopt;
    if (suggestion && suggestion->kind == SuggestionUIState::Kind::suggested) {
        y += partSpacing;
        CardBox card;
        card.content.codeName = m_suggestions->codeName(suggestion->suggestion);
        // The text width inside the card: a column of 473 gives 473 - 16 = 457, and a wide column
        // stops at 560 - 16 = 544.
        const int innerLimit = std::min(columnWidth, cardMaxWidth) - 2 * cardPadding;
        card.content.contextLines
            = wrappedLines(m_suggestions->contextText(line.id), cardTextFont(), innerLimit, contextMaxLines);
        card.content.rationaleLines
            = wrappedLines(suggestion->suggestion.rationale, cardTextFont(), innerLimit, rationaleMaxLines);
        const QFontMetrics titleMetrics(cardTitleFont());
        const QFontMetrics textMetrics(cardTextFont());
        const QFontMetrics labelMetrics(cardLabelFont());
        const QString label = QCoreApplication::translate("TranscriptEditor", "MODEL'S RATIONALE");
        const int titleHeight = std::max(titleMetrics.height(), 14);
        // Measured on the whole name, before any cut, so a name that is too long gives the title
        // the full inner width.
        const int titleWidth = std::min(innerLimit, 12 + 6 + titleMetrics.horizontalAdvance(card.content.codeName));
        // The 18 pixels are the symbol and the gap after it. When the name is cut, the whole one
        // is kept in wholeCodeName beside the shortened one that is drawn.
        if (const ElidedLines title = ElidedLines::line(card.content.codeName, cardTitleFont(), innerLimit - 18);
            title.isCut) {
            card.content.wholeCodeName = card.content.codeName;
            card.content.codeName = title.first();
        }

        const int cardLeft = columnLeft + cardPadding;
        int cardY = y + cardPadding;
        card.symbol = QRect(cardLeft, cardY + (titleHeight - 12) / 2, 12, 12);
        card.title = QRect(cardLeft + 18, cardY, std::max(0, titleWidth - 18), titleHeight);
        cardY += titleHeight + cardRowSpacing;
        // Without context lines the box stays null and takes neither height nor the spacing after
        // it; the rationale below works the same way.
        if (!card.content.contextLines.isEmpty()) {
            card.context = QRect(cardLeft, cardY, widestLine(card.content.contextLines, cardTextFont()),
                                 int(card.content.contextLines.size()) * textMetrics.height());
            cardY += card.context.height() + cardRowSpacing;
        }
        card.label = QRect(cardLeft, cardY, labelMetrics.horizontalAdvance(label) + 4, labelMetrics.height());
        cardY += card.label.height() + cardRowSpacing;
        if (!card.content.rationaleLines.isEmpty()) {
            card.rationale = QRect(cardLeft, cardY, widestLine(card.content.rationaleLines, cardTextFont()),
                                   int(card.content.rationaleLines.size()) * textMetrics.height());
            cardY += card.rationale.height() + cardRowSpacing;
        }
        card.accept = buttonRect(BrevaneAccentButtonStyle(), acceptTitle(), QPoint(cardLeft, cardY));
        card.reject = buttonRect(BrevaneGhostButtonStyle(), rejectTitle(), QPoint(card.accept.right() + 1 + 8, cardY));
        cardY += card.accept.height();
        // The card is as wide as its widest part, so a short answer gets a small card; the next
        // statement caps that at innerLimit.
        const int inner = std::max({ titleWidth, card.context.width(), card.label.width(), card.rationale.width(),
                                     card.reject.right() + 1 - cardLeft });
        card.rect = QRect(columnLeft, y, std::min(inner, innerLimit) + 2 * cardPadding, cardY + cardPadding - y);
        // bottom() is the card's last pixel row, so the next free one is one further down.
        y = card.rect.bottom() + 1;
        geometry.suggestionCard = card;
    } else if (suggestion && suggestion->kind == SuggestionUIState::Kind::noSuggestion) {
        y += partSpacing;
        geometry.noteLines = wrappedLines(noFitNote(), cardTextFont(), columnWidth, 3);
        geometry.note = QRect(columnLeft, y, widestLine(geometry.noteLines, cardTextFont()),
                              int(geometry.noteLines.size()) * QFontMetrics(cardTextFont()).height());
        y += geometry.note.height();
    }
    const int bottom = y + 3;
    // Moves only the lower edges; the tops were fixed at the start.
    geometry.card.setBottom(bottom);
    geometry.stripe.setBottom(bottom - 3);
    // A row at 0 with no header, chips or suggestion and a text 16 high ends its text at 21, so
    // bottom is 24 and the height is 24 + 1 + 6 = 31. The 6 pixels are the space below the card.
    geometry.height = bottom + 1 + 6 - rowRect.top();
    return geometry;
}

// Uses the width given to setRowWidth(), not the one in the option, so the measured wrapping
// depends on that call coming first.
QSize TranscriptLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    if (row < 0 || row >= m_state.visibleSegments().size())
        return {};
    const QUuid id = m_state.visibleSegments().at(row).id;
    Q_UNUSED(option);
    const int width = m_rowWidth;
    const auto cached = m_heights.constFind(id);
    // The entry carries the width it was measured at and is used only if that still matches.
    if (cached != m_heights.constEnd() && cached->width == width)
        return QSize(width, cached->height);
    const int height = geometry(QRect(0, 0, width, 0), row).height;
    m_heights.insert(id, { width, height });
    return QSize(width, height);
}

// Returns the rectangle in the same coordinates as rowRect, or a null one for an index that is out
// of range.
QRect TranscriptLineDelegate::textRect(const QRect &rowRect, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    return geometry(rowRect, index.row()).text;
}

// A null rectangle also means that the line has no suggestion card at present.
QRect TranscriptLineDelegate::cardButtonRect(const QRect &rowRect, const QModelIndex &index, CardButton button) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    const Geometry geometry = this->geometry(rowRect, index.row());
    if (!geometry.suggestionCard)
        return {};
    return button == CardButton::accept ? geometry.suggestionCard->accept : geometry.suggestionCard->reject;
}

// Returns the text as laid out for this row width, with wrapped and shortened lines, so rowRect
// must have the width the row is painted at.
std::optional<TranscriptLineDelegate::CardContent> TranscriptLineDelegate::cardContent(const QRect &rowRect,
                                                                                       const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return std::nullopt;
    const Geometry geometry = this->geometry(rowRect, index.row());
    if (!geometry.suggestionCard)
        return std::nullopt;
    return geometry.suggestionCard->content;
}

QRect TranscriptLineDelegate::noteRect(const QRect &rowRect, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    return geometry(rowRect, index.row()).note;
}

// The inverse of hitTest() for the parts listed here: from a part to its place. The assignment id
// matters only for a chip, and an id that no chip carries gives a null rectangle, as do the kinds
// not handled.
QRect TranscriptLineDelegate::partRect(const QRect &rowRect, const QModelIndex &index, Hit::Kind part,
                                       const QUuid &assignmentId) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    const Geometry geometry = this->geometry(rowRect, index.row());
    switch (part) {
    case Hit::Kind::timecode:
        return geometry.timecode;
    case Hit::Kind::speaker:
        return geometry.showsHeader ? QRect(geometry.header.topLeft(), QSize(20, geometry.header.height())) : QRect();
    case Hit::Kind::chip:
        for (const ChipBox &chip : geometry.chips) {
            if (chip.assignment.id == assignmentId)
                return chip.rect;
        }
        return {};
    case Hit::Kind::suggestionTitle:
        return geometry.suggestionCard ? geometry.suggestionCard->title : QRect();
    default:
        return {};
    }
}

// Tests the card's controls, then chips, timecode, speaker and text, and returns the first part
// that contains the point. Smaller targets come before the areas that enclose them.
TranscriptLineDelegate::Hit TranscriptLineDelegate::hitTest(const QRect &rowRect, const QModelIndex &index,
                                                            const QPoint &position) const
{
    if (!index.isValid() || index.row() >= m_state.visibleSegments().size())
        return {};
    const Geometry geometry = this->geometry(rowRect, index.row());
    if (geometry.suggestionCard) {
        if (geometry.suggestionCard->accept.contains(position))
            return { Hit::Kind::acceptSuggestion, std::nullopt };
        if (geometry.suggestionCard->reject.contains(position))
            return { Hit::Kind::rejectSuggestion, std::nullopt };
        if (geometry.suggestionCard->title.contains(position))
            return { Hit::Kind::suggestionTitle, std::nullopt };
    }
    for (const ChipBox &chip : geometry.chips) {
        // Must come before the chip's own test, since the control lies within the chip. The extra
        // 3 pixels on each side make the 12-pixel mark an 18-pixel target.
        if (chip.remove.adjusted(-3, -3, 3, 3).contains(position))
            return { Hit::Kind::chipRemove, chip.assignment };
        if (chip.rect.contains(position))
            return { Hit::Kind::chip, chip.assignment };
    }
    if (geometry.timecode.contains(position))
        return { Hit::Kind::timecode, std::nullopt };
    if (geometry.showsHeader && geometry.header.contains(position)) {
        const Segment &line = m_state.visibleSegments().at(index.row());
        // The same font that paint() uses for the speaker's name; with another one the clickable
        // width would drift from the drawn name.
        const QFontMetrics metrics(BrevaneFont::system(12, QFont::DemiBold));
        // Only the dot and the name count, not the rest of the header. With the header at 108 and
        // a name 60 wide, the hit ends before x = 108 + 14 + 60 = 182.
        if (line.speakerId && m_state.speakerLookup().contains(*line.speakerId)
            && position.x() < geometry.header.left() + 14
                    + metrics.horizontalAdvance(m_state.speakerLookup().value(*line.speakerId).displayName)
            && m_state.opensSpeakerTurn(index.row()))
            return { Hit::Kind::speaker, std::nullopt };
    }
    if (geometry.text.contains(position))
        return { Hit::Kind::text, std::nullopt };
    // Reached for the margins, the stripe and the gaps between parts.
    return {};
}

namespace {

// Spaces the lines by the font's height, just as geometry() did when it sized the box. The 2 extra
// pixels of width give the last glyph room, so rounding doesn't clip it.
void paintLines(QPainter &painter, const QRect &box, const QStringList &lines, const QFont &font, const QColor &colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    const int lineHeight = QFontMetrics(font).height();
    for (qsizetype position = 0; position < lines.size(); ++position)
        painter.drawText(QRect(box.left(), box.top() + int(position) * lineHeight, box.width() + 2, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[position]);
}

void paintButton(QPainter &painter, const QRect &box, const BrevaneButtonStyle &style, const QString &title,
                 bool focused)
{
    const qreal radius = style.cornerRadius();
    if (style.shape() == BrevaneButtonStyle::Shape::filled && style.fill()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(box), radius, radius);
        painter.fillPath(shape, style.fill()->current());
    } else if (style.shape() == BrevaneButtonStyle::Shape::outlined) {
        // The half-pixel inset puts the centre of the 1-pixel pen inside the box, so the outline
        // stays within it and lands on whole pixels.
        painter.setPen(QPen(style.labelColour().current(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    painter.setFont(style.font());
    painter.setPen(style.labelColour().current());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, title);
    // The ring lies 2 pixels outside the button and its radius grows by the same 2, so the corners
    // stay parallel.
    if (focused)
        BrevaneFocusRing::paint(painter, QRectF(box).adjusted(-2, -2, 2, 2), radius + 2);
}

} // namespace

// Draws from the laid-out boxes alone and measures nothing itself. An empty focused value matches
// neither button, so no ring is drawn.
void TranscriptLineDelegate::paintCard(QPainter &painter, const CardBox &card, qreal ratio,
                                       std::optional<CardButton> focused) const
{
    QPainterPath background;
    background.addRoundedRect(QRectF(card.rect), 6, 6);
    painter.fillPath(background, BrevaneColor::accent().withOpacity(0.08).current());
    if (BrevaneSymbol::exists(QStringLiteral("sparkles")))
        painter.drawPixmap(card.symbol,
                           BrevaneSymbol::pixmap(QStringLiteral("sparkles"), card.symbol.width(),
                                                 BrevaneColor::accent().current(), ratio));
    painter.setFont(cardTitleFont());
    painter.setPen(BrevaneColor::ink().current());
    painter.drawText(card.title.adjusted(0, 0, 2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     card.content.codeName);
    paintLines(painter, card.context, card.content.contextLines, cardTextFont(), BrevaneColor::inkSoft().current());
    painter.setFont(cardLabelFont());
    painter.setPen(BrevaneColor::inkFaint().current());
    // The same string that geometry() measured for this box; the two have to change together.
    painter.drawText(card.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QCoreApplication::translate("TranscriptEditor", "MODEL'S RATIONALE"));
    paintLines(painter, card.rationale, card.content.rationaleLines, cardTextFont(), BrevaneColor::inkSoft().current());
    paintButton(painter, card.accept, BrevaneAccentButtonStyle(), acceptTitle(), focused == CardButton::accept);
    paintButton(painter, card.reject, BrevaneGhostButtonStyle(), rejectTitle(), focused == CardButton::reject);
}

void TranscriptLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const int row = index.row();
    if (row < 0 || row >= m_state.visibleSegments().size())
        return;
    const Segment &line = m_state.visibleSegments().at(row);
    // Laid out again for the real position. The height was promised by sizeHint(), so a stale
    // cache entry would let this row's drawing spill over or leave a gap.
    const Geometry geometry = this->geometry(option.rect, row);
    const TranscriptSelection &selection = m_state.selection();
    const bool selected = selection.contains(line.id);
    const bool multiple = selection.ids.size() >= 2;
    const bool isFocus = selection.focus == line.id;

    // The view hands the same painter to other rows, so the pen, brush, font and render hint
    // changed below are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The flash wins when the flashed line is also the one playing.
    if (m_state.flashedSegmentId() == line.id)
        painter->fillRect(option.rect, BrevaneColor::accent().withOpacity(0.14).current());
    else if (m_state.playingSegmentId() == line.id)
        painter->fillRect(option.rect, BrevaneColor::accentSoft().withOpacity(0.16).current());

    QPainterPath card;
    card.addRoundedRect(QRectF(geometry.card).adjusted(1, 1, -1, -1), 6, 6);
    if (selected) {
        if (multiple)
            painter->fillPath(card, BrevaneColor::accent().withOpacity(0.07).current());
        // A single selected line, or the focus line among several, gets the full border; the
        // others get a weaker one, so the focus can still be found.
        const qreal strength = !multiple || isFocus ? 1.0 : 0.55;
        painter->setPen(QPen(BrevaneColor::accent().withOpacity(strength).current(), 2));
        painter->drawPath(card);
    } else if (m_state.hoveredSegmentId() == line.id) {
        painter->setPen(QPen(BrevaneColor::paperLine().current(), 1));
        painter->drawPath(card);
    }
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Without an item view as the widget, the cast gives null and no ring is drawn.
    if (isFocus && view && view->hasFocus() && BrevaneFocusRing::shows(view))
        BrevaneFocusRing::paint(*painter, QRectF(geometry.card).adjusted(-1, -1, 1, 1), 7);

    // The coding stripe: one band per applied code, sharing the height.
    const QList<Code> codes = m_state.acceptedCodes(line.id);
    if (!codes.isEmpty()) {
        // Fractional on purpose: a stripe 50 high with 3 codes gives bands of 16.67, while whole
        // numbers would leave 2 pixels uncovered.
        const qreal band = qreal(geometry.stripe.height()) / codes.size();
        for (qsizetype position = 0; position < codes.size(); ++position)
            painter->fillRect(
                QRectF(geometry.stripe.left(), geometry.stripe.top() + band * position, stripeWidth, band),
                brevaneHexColor(codes[position].colorHex));
    }

    // Timecode: plays from the line when the recording's audio can be heard.
    const bool playable = !m_playbackOff;
    const QColor timecodeColour = BrevaneColor::inkFaint().withOpacity(playable ? 1.0 : 0.5).current();
    // Passed on to the symbol pixmaps so that they stay sharp on high-density screens; 1.0 when
    // there is no device to ask.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (BrevaneSymbol::exists(QStringLiteral("play.circle")))
        painter->drawPixmap(QRect(geometry.timecode.left(), geometry.timecode.top() + 3, 10, 10),
                            BrevaneSymbol::pixmap(QStringLiteral("play.circle"), 10, timecodeColour, ratio));
    QFont mono = BrevaneFont::system(11);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    painter->setFont(mono);
    painter->setPen(timecodeColour);
    painter->drawText(geometry.timecode.adjusted(13, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      Timecode::shortTimecode(line.start));

    // Speaker header and the edited mark.
    if (geometry.showsHeader) {
        int x = geometry.header.left();
        // In an edited line that doesn't open a turn, this is skipped and x stays at the left, so
        // the edited mark starts the header.
        if (line.speakerId && m_state.opensSpeakerTurn(row)) {
            const auto speaker = m_state.speakerLookup().constFind(*line.speakerId);
            if (speaker != m_state.speakerLookup().constEnd()) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(brevaneHexColor(speaker->colorHex));
                painter->drawEllipse(QRectF(x, geometry.header.center().y() - 3.5, 8, 8));
                // The 8-pixel dot and a gap of 6; hitTest() adds the same 14 to find the end of
                // the name.
                x += 14;
                const QFont font = BrevaneFont::system(12, QFont::DemiBold);
                painter->setFont(font);
                painter->setPen(BrevaneColor::inkSoft().current());
                painter->drawText(QRect(x, geometry.header.top(), geometry.header.width(), headerHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter, speaker->displayName);
                x += QFontMetrics(font).horizontalAdvance(speaker->displayName) + 6;
            }
        }
        if (line.edited) {
            painter->setFont(BrevaneFont::system(9, QFont::DemiBold));
            painter->setPen(BrevaneColor::inkFaint().current());
            painter->drawText(QRect(x, geometry.header.top(), 80, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QCoreApplication::translate("TranscriptEditor", "Edited"));
        }
    }

    // The text, with excerpt tints and search hits mapped from characters to text positions.
    if (!geometry.editing) {
        // Rebuilt with the font and width that geometry() measured with, so the lines break at the
        // same places and fit the reserved height.
        QTextLayout layout(line.text, textFont());
        const QList<TranscriptLineText::Run> runs = TranscriptLineText::runs(
            line.text, m_state.acceptedAssignments(line.id), m_state.codeLookup(), m_state.search().activeTerm());
        QList<QTextLayout::FormatRange> formats;
        // A single plain run needs no formats, so the grapheme mapping is skipped for the common
        // line.
        if (runs.size() > 1 || (!runs.isEmpty() && (runs.first().tintHex || runs.first().searchHit))) {
            const GraphemeText graphemes(line.text);
            for (const TranscriptLineText::Run &run : runs) {
                if (!run.tintHex && !run.searchHit)
                    continue;
                // Runs count graphemes, the layout counts UTF-16 units. After one emoji made of a
                // surrogate pair, the next character is at 1 in the run but at 2 in the layout.
                const auto [from, to] = graphemes.utf16Range(run.start, run.end);
                QTextLayout::FormatRange range;
                range.start = int(from);
                range.length = int(to - from);
                // An excerpt's tint takes the background even where a search hit overlaps it; the
                // underline added below still marks the hit there.
                if (run.tintHex)
                    range.format.setBackground(withAlpha(brevaneHexColor(*run.tintHex), 0.28));
                else if (run.searchHit)
                    range.format.setBackground(BrevaneColor::accent().withOpacity(0.22).current());
                if (run.searchHit)
                    range.format.setFontUnderline(true);
                formats.append(range);
            }
        }
        // Set before the lines are created, so that the layout is made with them.
        layout.setFormats(formats);
        layoutText(layout, geometry.text.width());
        painter->setPen(BrevaneColor::ink().current());
        layout.draw(painter, geometry.text.topLeft());
    }

    // Chips, each with its remove control.
    painter->setFont(chipFont());
    for (const ChipBox &chip : geometry.chips) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(chip.rect), chipHeight / 2.0, chipHeight / 2.0);
        painter->fillPath(capsule, withAlpha(chip.colour, 0.16));
        // Has to match the left margin that geometry() counted in the chip's width.
        int nameLeft = 8;
        if (chip.excerpt) {
            painter->drawPixmap(
                QRect(chip.rect.left() + 7, chip.rect.top() + 5, 10, 10),
                BrevaneSymbol::pixmap(QStringLiteral("highlighter"), 10, BrevaneColor::inkSoft().current(), ratio));
            nameLeft += excerptMarkWidth;
        }
        painter->setPen(BrevaneColor::ink().current());
        // The 22 pixels kept free on the right are the gap of 4, the remove control's 12 and the
        // margin of 6.
        painter->drawText(chip.rect.adjusted(nameLeft, 0, -22, 0), Qt::AlignLeft | Qt::AlignVCenter, chip.name);
        painter->drawPixmap(
            chip.remove,
            BrevaneSymbol::pixmap(QStringLiteral("xmark.circle.fill"), 12, BrevaneColor::inkFaint().current(), ratio));
    }

    // The button's ring needs both the card focus on this line and keyboard focus in the view, so
    // it vanishes when the user moves elsewhere.
    if (geometry.suggestionCard)
        paintCard(*painter, *geometry.suggestionCard, ratio,
                  m_cardFocusLine == line.id && view && view->hasFocus() && BrevaneFocusRing::shows(view)
                      ? std::optional<CardButton>(m_cardFocusButton)
                      : std::nullopt);
    // Without a note the list is empty and nothing is drawn.
    paintLines(*painter, geometry.note, geometry.noteLines, cardTextFont(), BrevaneColor::inkFaint().current());
    painter->restore();
}
