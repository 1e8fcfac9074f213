#include "TranscriptListView.h"

#include "EditorCoding.h"
#include "EditorLineModel.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptLineDelegate.h"

#include "design/BrevaneColor.h"

#include <BrevaneModel/GraphemeText.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

} // namespace

TranscriptListView::TranscriptListView(TranscriptEditorState &state, QWidget *parent)
    : QListView(parent)
    , m_state(state)
    , m_model(new EditorLineModel(state, this))
    , m_delegate(new TranscriptLineDelegate(state, this))
{
    setObjectName(QStringLiteral("transcriptList"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    // Steps of a few screens: a long transcript shows its first rows at once (see doItemsLayout).
    setBatchSize(100);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, BrevaneColor::paper().current());
    setPalette(colours);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(24);

    // A line whose height can change (coding, text) is measured again; the rest keep their cached height.
    connect(&m_state, &TranscriptEditorState::lineChanged, this, [this](const QUuid &id) {
        m_delegate->forget(id);
        const QModelIndex index = m_model->indexOf(id);
        if (index.isValid())
            emit m_delegate->sizeHintChanged(index);
    });
    connect(&m_state, &TranscriptEditorState::selectionChanged, this, [this] {
        // Keyboard focus inside a card belongs to the focus line; another selection leaves the card.
        if (m_delegate->cardFocusLine() && m_delegate->cardFocusLine() != m_state.selection().focus)
            setCardFocus(std::nullopt);
        viewport()->update();
    });
    connect(&m_state, &TranscriptEditorState::scrollRequested, this, [this](const QUuid &id) { scrollToLine(id, 0); });
}

void TranscriptListView::scrollToLine(const QUuid &id, int attempt)
{
    const QModelIndex index = m_model->indexOf(id);
    if (!index.isValid())
        return;
    // A long transcript is laid out in batches: a line further down has no place yet, so try again shortly.
    if (!visualRect(index).isValid() && attempt < 200) {
        QTimer::singleShot(10, this, [this, id, attempt] { scrollToLine(id, attempt + 1); });
        return;
    }
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QRect TranscriptListView::lineRect(const QUuid &id) const
{
    const QModelIndex index = m_model->indexOf(id);
    return index.isValid() ? visualRect(index) : QRect();
}

void TranscriptListView::setSuggestions(SuggestionState *suggestions)
{
    m_suggestions = suggestions;
    m_delegate->setSuggestions(suggestions);
    if (suggestions) {
        connect(suggestions, &SuggestionState::suggestionChanged, this, [this](const QUuid &id) {
            if (m_delegate->cardFocusLine() == id && !showsCard(id))
                setCardFocus(std::nullopt);
        });
    }
    emit m_delegate->sizeHintChanged(QModelIndex());
    viewport()->update();
}

QRect TranscriptListView::cardButtonRect(const QUuid &id, TranscriptLineDelegate::CardButton button) const
{
    const QModelIndex index = m_model->indexOf(id);
    if (!index.isValid())
        return {};
    const QRect row = visualRect(index);
    return row.isValid() ? m_delegate->cardButtonRect(row, index, button) : QRect();
}

bool TranscriptListView::showsCard(const QUuid &lineId) const
{
    if (!m_suggestions || m_model->indexOf(lineId).row() < 0)
        return false;
    const std::optional<SuggestionUIState> state = m_suggestions->stateFor(lineId);
    return state && state->kind == SuggestionUIState::Kind::suggested;
}

void TranscriptListView::setCardFocus(const std::optional<QUuid> &lineId, TranscriptLineDelegate::CardButton button)
{
    const std::optional<QUuid> previous = m_delegate->cardFocusLine();
    m_delegate->setCardFocus(lineId, button);
    for (const std::optional<QUuid> &id : { previous, lineId }) {
        if (id)
            viewport()->update(lineRect(*id));
    }
    if (lineId)
        scrollTo(m_model->indexOf(*lineId));
}

bool TranscriptListView::handleCardKey(QKeyEvent *event)
{
    using Button = TranscriptLineDelegate::CardButton;
    const std::optional<QUuid> focus = m_state.selection().focus;
    const bool card
        = focus && m_state.selection().ids.size() < 2 && !m_state.isTextInputOrModalActive() && showsCard(*focus);
    const std::optional<QUuid> inside = m_delegate->cardFocusLine();
    if (inside && (!card || inside != focus)) {
        setCardFocus(std::nullopt);
        return false;
    }
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (key == Qt::Key_Tab && held == Qt::NoModifier && card) {
        if (!inside) {
            setCardFocus(focus, Button::accept);
            return true;
        }
        if (m_delegate->cardFocusButton() == Button::accept) {
            setCardFocus(focus, Button::reject);
            return true;
        }
        setCardFocus(std::nullopt);
        return false;
    }
    if (key == Qt::Key_Backtab && inside) {
        if (m_delegate->cardFocusButton() == Button::reject)
            setCardFocus(focus, Button::accept);
        else
            setCardFocus(std::nullopt);
        return true;
    }
    if (!inside)
        return false;
    // Holding a modifier (Shift before Backtab) stays in the card.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
        return true;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && held == Qt::NoModifier) {
        const Button button = m_delegate->cardFocusButton();
        setCardFocus(std::nullopt);
        m_suggestions->recordDecision(
            *focus, button == Button::accept ? CodeAssignmentStatus::accepted : CodeAssignmentStatus::rejected);
        return true;
    }
    if (key == Qt::Key_Escape) {
        setCardFocus(std::nullopt);
        return true;
    }
    // Any other key belongs to the transcript again.
    setCardFocus(std::nullopt);
    return false;
}

void TranscriptListView::relayout()
{
    m_delegate->setRowWidth(viewport()->width());
    emit m_delegate->sizeHintChanged(QModelIndex());
}

void TranscriptListView::doItemsLayout()
{
    // At the top of the list the rows are laid out in steps, so a long transcript shows its first rows at once while
    // the rest are measured. Scrolled down, one pass: a layout in steps starts again from the top and would pull the
    // list back there. Measured heights are kept, so a pass measures only the lines that changed.
    const int offset = verticalScrollBar()->value();
    if (offset == 0) {
        setLayoutMode(QListView::Batched);
        QListView::doItemsLayout();
        return;
    }
    setLayoutMode(QListView::SinglePass);
    // The row at the top of the viewport stays there while rows change height (a new width wraps them anew).
    const QModelIndex top = indexAt(QPoint(0, 0));
    const int before = top.isValid() ? visualRect(top).top() : 0;
    QListView::doItemsLayout();
    if (top.isValid())
        verticalScrollBar()->setValue(offset + visualRect(top).top() - before);
}

void TranscriptListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Rows laid out at the old width (the first ones, before the scroll bar appeared) take their new heights.
    if (viewport()->width() != m_delegate->rowWidth())
        relayout();
}

bool TranscriptListView::event(QEvent *event)
{
    // Tab and Backtab never reach keyPressEvent: the focus chain takes them first. Inside a card they move
    // between its buttons.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && handleCardKey(key)) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void TranscriptListView::keyPressEvent(QKeyEvent *event)
{
    if (handleCardKey(event)) {
        event->accept();
        return;
    }
    if (m_state.handleKey(event->key(), event->modifiers(), event->text())) {
        event->accept();
        return;
    }
    // Keys the transcript does not use go on to the window (Ctrl+digits, Escape without a passage).
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QListView::keyPressEvent(event);
        return;
    }
    event->ignore();
}

void TranscriptListView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QUuid id = m_model->idAt(index);
    const QRect rowRect = visualRect(index);
    const TranscriptLineDelegate::Hit hit = m_delegate->hitTest(rowRect, index, event->position().toPoint());
    switch (hit.kind) {
    case TranscriptLineDelegate::Hit::Kind::acceptSuggestion:
    case TranscriptLineDelegate::Hit::Kind::rejectSuggestion:
        if (m_suggestions)
            m_suggestions->recordDecision(id,
                                          hit.kind == TranscriptLineDelegate::Hit::Kind::acceptSuggestion
                                              ? CodeAssignmentStatus::accepted
                                              : CodeAssignmentStatus::rejected);
        break;
    case TranscriptLineDelegate::Hit::Kind::chipRemove:
        m_state.coding().removeCodeAssignment(*hit.assignment);
        break;
    case TranscriptLineDelegate::Hit::Kind::timecode:
        if (m_state.hasMedia())
            emit timecodeClicked(id);
        break;
    case TranscriptLineDelegate::Hit::Kind::speaker:
        m_state.clickLine(id, event->modifiers());
        emit speakerHeaderClicked(id, rowRect);
        break;
    default:
        m_state.clickLine(id, event->modifiers());
        break;
    }
    event->accept();
}

void TranscriptListView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        m_state.setHoveredSegmentId(m_model->idAt(index));
    else
        m_state.setHoveredSegmentId(std::nullopt);
    event->accept();
}

void TranscriptListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TranscriptListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

QString TranscriptListView::helpAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {};
    const TranscriptLineDelegate::Hit hit = m_delegate->hitTest(visualRect(index), index, position);
    switch (hit.kind) {
    case TranscriptLineDelegate::Hit::Kind::chip:
    case TranscriptLineDelegate::Hit::Kind::chipRemove: {
        // The excerpt a chip stands for: the only way to read one that lies under another excerpt's tint.
        const Segment *line = m_state.segment(m_model->idAt(index));
        if (!line || !hit.assignment || hit.assignment->isWholeSegment(GraphemeText::count(line->text)))
            return {};
        return QStringLiteral("\u201C") + hit.assignment->quotedText(line->text) + QStringLiteral("\u201D");
    }
    case TranscriptLineDelegate::Hit::Kind::timecode:
        return m_timecodeHelp;
    case TranscriptLineDelegate::Hit::Kind::speaker:
        return translated("Click to rename this speaker");
    case TranscriptLineDelegate::Hit::Kind::suggestionTitle: {
        // The suggested code's name, when the card had to cut it.
        const std::optional<TranscriptLineDelegate::CardContent> card
            = m_delegate->cardContent(visualRect(index), index);
        return card ? card->wholeCodeName : QString();
    }
    default:
        return {};
    }
}

bool TranscriptListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // An excerpt is the researcher's text: shown as the characters it is, never as markup. A short one
            // stays on one line; a long one wraps.
            const QString shown = text.size() > 600 ? text.left(600) + QStringLiteral("\u2026") : text;
            QToolTip::showText(
                help->globalPos(),
                QStringLiteral("<p style='white-space:%1'>%2</p>")
                    .arg(shown.size() > 80 ? QStringLiteral("pre-wrap") : QStringLiteral("pre"), shown.toHtmlEscaped()),
                viewport());
        }
        return true;
    }
    if (event->type() == QEvent::Leave && m_state.hoveredSegmentId()) {
        // The strip of line actions lies over the list: moving onto it keeps the line hovered.
        const QPoint position = viewport()->mapFromGlobal(QCursor::pos());
        if (!viewport()->rect().contains(position))
            m_state.setHoveredSegmentId(std::nullopt);
    }
    return QListView::viewportEvent(event);
}

void TranscriptListView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the mouse the event arrives through the viewport, in its coordinates; from the keyboard it names the
    // focus line.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (const std::optional<QUuid> focus = m_state.selection().focus) {
            const QRect row = lineRect(*focus);
            if (!row.isEmpty())
                emit contextMenuRequestedForLine(*focus, viewport()->mapToGlobal(row.topLeft() + QPoint(40, 20)));
        }
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        emit contextMenuRequestedForLine(m_model->idAt(index), event->globalPos());
}

void TranscriptListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void TranscriptListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}
