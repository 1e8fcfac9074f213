#include "TranscriptEditorView.h"

#include "CodeSelectionSheet.h"
#include "EditorCoding.h"
#include "EditorLineModel.h"
#include "EditorSpeakers.h"
#include "EditorStructure.h"
#include "FlowLayout.h"
#include "OllamaSetupSheet.h"
#include "QuickCodePanel.h"
#include "SpeakerPopover.h"
#include "SplitSegmentSheet.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptLineDelegate.h"
#include "TranscriptLineText.h"
#include "TranscriptSearch.h"
#include "TranscriptShortcutReferenceSheet.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "app/ProjectViewState.h"
#include "codebook/ThemeDiscoverySheet.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbol.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/MenuText.h"
#include "exports/FileExport.h"

#include <BrevaneExport/TranscriptFormatter.h>
#include <BrevaneModel/GraphemeText.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

QIcon symbol(const QString &name, const BrevaneColorPair &colour = BrevaneColor::inkSoft())
{
    if (!BrevaneSymbol::exists(name))
        return {};
    QIcon icon;
    icon.addPixmap(BrevaneSymbol::pixmap(name, 16, colour.current(), 2.0));
    return icon;
}

// A menu's style that draws one item, the destructive one, in the danger colour.
class DestructiveMenuStyle : public QProxyStyle
{
public:
    DestructiveMenuStyle(QAction *destructive, QObject *owner)
        : QProxyStyle(QApplication::style()->name())
        , m_destructive(destructive)
    {
        setParent(owner);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuItem && item && m_destructive && m_destructive->isEnabled()
            && item->text.section(QLatin1Char('\t'), 0, 0) == m_destructive->text()) {
            QStyleOptionMenuItem danger = *item;
            const QColor colour = BrevaneColor::danger().current();
            for (QPalette::ColorRole role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
                danger.palette.setColor(role, colour);
            QProxyStyle::drawControl(element, &danger, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    QPointer<QAction> m_destructive;
};

QString keyText(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

// A thin bar on the raised paper with a rule along its bottom edge.
class BarWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), BrevaneColor::paperRaised().current());
        painter.fillRect(QRect(0, height() - 1, width(), 1), BrevaneColor::paperLine().current());
    }
};

// A chip of the keyboard legend: "1 = Trust" on the code's colour.
class LegendChip : public QWidget
{
public:
    LegendChip(const QString &text, const QColor &colour, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_colour(colour)
    {
        setFont(BrevaneFont::system(11, QFont::DemiBold));
        // A long code name is cut short: the chip names the digit's code, the palette shows it whole.
        setFixedSize(std::min(fontMetrics().horizontalAdvance(m_text) + 16, 260), 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_colour;
        fill.setAlphaF(0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        painter.setPen(BrevaneColor::ink().current());
        painter.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 12));
    }

private:
    QString m_text;
    QColor m_colour;
};

// The floating strip and bar of line actions, on the raised paper with a thin outline.
class ActionStrip : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(BrevaneColor::paperLine().current(), 1));
        painter.setBrush(BrevaneColor::paperRaised().current());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

BrevaneButton *inlineButton(const QString &title, const QString &symbolName, const BrevaneColorPair &tint,
                            QWidget *parent)
{
    auto *button = new BrevaneButton(title, BrevaneInlineButtonStyle(tint), parent);
    button->setSymbol(symbolName);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Where a popup opening below `below` goes so that the whole of it stays on the screen: above its anchor (whose
// top is `anchorTop`) when there is no room underneath, and moved in from the screen's edges.
QPoint popupPosition(QPoint below, int anchorTop, QSize size, const QWidget *anchor)
{
    const QScreen *screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = anchor->screen();
    const QRect area = screen->availableGeometry();
    QPoint position = below;
    if (position.y() + size.height() > area.bottom() + 1)
        position.setY(anchorTop - size.height());
    position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return position;
}

// A hint over the transcript: its symbol and message in soft ink, then the secondary button (when there is one)
// and the primary one, both inline, on the raised paper.
QWidget *hintBanner(QWidget *parent, const QString &symbolName, const QString &message, const QString &primaryTitle,
                    QAbstractButton **primary, const QString &secondaryTitle = {},
                    QAbstractButton **secondary = nullptr)
{
    auto *banner = new BarWidget(parent);
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto *icon = new BrevaneSymbolView(symbolName, 14, BrevaneColor::inkSoft(), banner);
    layout->addWidget(icon);
    auto *text = new BrevaneText(message, BrevaneFont::system(12), BrevaneColor::inkSoft(), banner);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    if (secondary) {
        auto *button = new BrevaneButton(secondaryTitle, BrevaneInlineButtonStyle(BrevaneColor::inkSoft()), banner);
        layout->addWidget(button);
        *secondary = button;
    }
    auto *button = new BrevaneButton(primaryTitle, BrevaneInlineButtonStyle(BrevaneColor::accent()), banner);
    layout->addWidget(button);
    *primary = button;
    return banner;
}

} // namespace

// The list.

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
    setLayoutMode(QListView::Batched);
    setBatchSize(400);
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

void TranscriptListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_delegate->setRowWidth(viewport()->width());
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

// The editor.

TranscriptEditorView::TranscriptEditorView(TranscriptEditorState &state, ProjectViewState *window, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_window(window)
{
    setObjectName(QStringLiteral("transcriptEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    // The recording's name beside the toolbar: the window's title bar names the project.
    auto *header = new BarWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 0, 1);
    headerLayout->setSpacing(8);
    m_title = new BrevaneText(m_state.recording().displayName, BrevaneFont::serif(16, QFont::DemiBold),
                              BrevaneColor::ink(), header);
    m_title->setObjectName(QStringLiteral("recordingTitle"));
    m_title->setElideMode(Qt::ElideRight);
    fitTitleWidth();
    headerLayout->addWidget(m_title, 1);
    headerLayout->addWidget(m_toolbar, 0);
    layout->addWidget(header);
    buildLegend();
    layout->addWidget(m_legend);
    buildSearchBar();
    layout->addWidget(m_searchBar);

    QAbstractButton *setUp = nullptr;
    m_localAiBanner = hintBanner(this, QStringLiteral("sparkles.slash"),
                                 translated("Local AI is off \u2014 code suggestions need Ollama running on this "
                                            "computer. Everything else works without it."),
                                 translated("Set Up Local AI\u2026"), &setUp);
    m_localAiBanner->setObjectName(QStringLiteral("localAiBanner"));
    setUp->setObjectName(QStringLiteral("setUpLocalAI"));
    connect(setUp, &QAbstractButton::clicked, this, [this] { m_state.setShowingAISetup(true); });
    layout->addWidget(m_localAiBanner);
    m_localAiBanner->hide();

    QAbstractButton *openCodebook = nullptr;
    m_noCodesBanner
        = hintBanner(this, QStringLiteral("tag.slash"),
                     translated("No codes in this project yet \u2014 add your own in the Codebook, or "
                                "let the local AI suggest a starting set from this transcript."),
                     translated("Open Codebook"), &openCodebook, translated("Discover Themes"), &m_discoverThemes);
    m_noCodesBanner->setObjectName(QStringLiteral("noCodesBanner"));
    m_discoverThemes->setObjectName(QStringLiteral("discoverThemes"));
    connect(openCodebook, &QAbstractButton::clicked, this, [this] {
        if (m_window)
            m_window->setSelection(ProjectSidebarItem::codebook());
    });
    connect(m_discoverThemes, &QAbstractButton::clicked, this, [this] { m_state.setShowingThemeDiscovery(true); });
    layout->addWidget(m_noCodesBanner);

    m_list = new TranscriptListView(m_state, this);
    layout->addWidget(m_list, 1);
    m_emptyState = new BrevaneEmptyState(QStringLiteral("text.quote"), translated("No Transcript Yet"),
                                         translated("This recording has no transcript segments."), std::nullopt, {},
                                         m_list->viewport());
    m_emptyState->setObjectName(QStringLiteral("emptyState"));

    buildLineActions();
    buildTextEditor();

    connect(m_list, &TranscriptListView::contextMenuRequestedForLine, this, &TranscriptEditorView::showContextMenu);
    connect(m_list, &TranscriptListView::speakerHeaderClicked, this, &TranscriptEditorView::showSpeakerPopover);
    connect(m_list, &TranscriptListView::timecodeClicked, this, &TranscriptEditorView::playFromLineRequested);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        refreshLineActions();
        refreshTextEditor();
    });

    connect(&m_state, &TranscriptEditorState::codebookChanged, this, [this] {
        refreshLegend();
        refreshPresentation();
    });
    connect(&m_state, &TranscriptEditorState::linesReset, this, &TranscriptEditorView::refreshPresentation);
    connect(&m_state, &TranscriptEditorState::speakersChanged, this, [this] {
        refreshToolbar();
        refreshSpeakerMenu();
    });
    connect(&m_state, &TranscriptEditorState::presentationChanged, this, &TranscriptEditorView::refreshPresentation);
    connect(&m_state, &TranscriptEditorState::selectionChanged, this, [this] {
        refreshLineActions();
        refreshToolbar();
    });
    connect(&m_state, &TranscriptEditorState::lineChanged, this, [this] {
        // Row heights settle on the next layout pass; the floating controls follow then.
        QTimer::singleShot(0, this, [this] {
            refreshLineActions();
            refreshTextEditor();
        });
    });
    connect(&m_state, &TranscriptEditorState::undoStateChanged, this, &TranscriptEditorView::refreshToolbar);
    connect(&m_state, &TranscriptEditorState::alertsChanged, this, &TranscriptEditorView::presentAlerts);

    if (m_window) {
        // Quitting or closing the project saves a line's text editor left open, like the window's other editors.
        m_window->addPendingEditsSaver(this, [this] { return saveDraft(false); });
        // A rename from the window or the sidebar reaches the title and the names of exported files.
        connect(m_window, &ProjectViewState::recordingsChanged, this, [this] {
            if (const std::optional<Recording> recording = m_window->recording(m_state.recording().id)) {
                m_state.setRecording(*recording);
                m_title->setText(recording->displayName);
                fitTitleWidth();
            }
        });
    }

    refreshLegend();
    refreshPresentation();
}

TranscriptEditorView::~TranscriptEditorView()
{
    // Destroying the children moves focus and stops playback, which still signals here while QWidget's destructor
    // runs and this is no longer an editor view: the application's focus changes, the state and whatever hangs on
    // it (suggestions, the player) must not reach this object from now on.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    QObject::disconnect(&m_state, nullptr, this, nullptr);
    for (QObject *part : m_state.findChildren<QObject *>())
        QObject::disconnect(part, nullptr, this, nullptr);
    if (m_window)
        QObject::disconnect(m_window, nullptr, this, nullptr);
}

void TranscriptEditorView::setSuggestions(SuggestionState *suggestions)
{
    m_suggestions = suggestions;
    m_list->setSuggestions(suggestions);
    action(QStringLiteral("suggestAll"))->setVisible(suggestions != nullptr);
    if (suggestions) {
        connect(suggestions, &SuggestionState::suggestionChanged, this, [this] {
            scheduleSuggestAllRefresh();
            QTimer::singleShot(0, this, &TranscriptEditorView::refreshLineActions);
        });
        connect(suggestions, &SuggestionState::batchChanged, this, [this] {
            refreshSuggestAll();
            refreshLineActions();
        });
        connect(suggestions, &SuggestionState::environmentChanged, this, [this] {
            refreshPresentation();
            if (auto *sheet = qobject_cast<OllamaSetupSheet *>(m_sheet.data()))
                sheet->setEnvironment(m_suggestions->aiEnvironment());
        });
        // Coding a line takes it out of Suggest All's list, undoing puts it back.
        connect(&m_state, &TranscriptEditorState::lineChanged, this, &TranscriptEditorView::scheduleSuggestAllRefresh);
    }
    refreshPresentation();
}

SuggestionState *TranscriptEditorView::suggestions() const
{
    return m_suggestions;
}

void TranscriptEditorView::scheduleSuggestAllRefresh()
{
    // A burst of line changes (a reload, Suggest All's answers) counts the uncoded lines once.
    if (m_suggestAllRefreshPending)
        return;
    m_suggestAllRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_suggestAllRefreshPending = false;
        refreshSuggestAll();
    });
}

void TranscriptEditorView::refreshSuggestAll()
{
    QAction *suggestAll = action(QStringLiteral("suggestAll"));
    if (!m_suggestions) {
        m_suggestAllSpinner->setVisible(false);
        return;
    }
    const BatchSuggestState &batch = m_suggestions->batchState();
    m_suggestAllSpinner->setVisible(batch.running);
    // The running label is the small semibold progress line, so the toolbar keeps its other items in view.
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(suggestAll)))
        button->setFont(batch.running ? BrevaneFont::system(11, QFont::DemiBold) : m_toolbar->font());
    if (batch.running) {
        suggestAll->setText(translated("Suggesting %1/%2 \u2014 Cancel").arg(batch.completed).arg(batch.total));
        suggestAll->setIcon({});
        suggestAll->setEnabled(true);
    } else {
        suggestAll->setText(translated("Suggest All"));
        suggestAll->setIcon(symbol(BrevaneSymbol::exists(QStringLiteral("sparkles.rectangle.stack"))
                                       ? QStringLiteral("sparkles.rectangle.stack")
                                       : QStringLiteral("sparkles")));
        suggestAll->setEnabled(!m_state.codebook().isEmpty() && !m_suggestions->uncodedSegments().isEmpty());
    }
    suggestAll->setToolTip(m_suggestions->batchHelpText());
}

QAction *TranscriptEditorView::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// The recording's name keeps room for a readable start (up to 240 px); a narrow window sends the toolbar's
// trailing commands to its overflow menu before it cuts the name to a few letters.
void TranscriptEditorView::fitTitleWidth()
{
    const int full = QFontMetrics(m_title->font()).horizontalAdvance(m_title->text()) + 4;
    m_title->setMinimumWidth(std::clamp(full, 60, 240));
}

void TranscriptEditorView::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("editorToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    auto add = [this](const QString &name, const QString &title, const QString &symbolName) {
        auto *action = new QAction(symbol(symbolName), title, this);
        action->setObjectName(name);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        m_toolbar->addAction(action);
        return action;
    };
    QAction *play = add(QStringLiteral("play"), translated("Play"), QStringLiteral("play.fill"));
    connect(play, &QAction::triggered, this, &TranscriptEditorView::playbackToggleRequested);
    QAction *follow = add(QStringLiteral("followPlayback"), translated("Follow Playback"), QStringLiteral("waveform"));
    follow->setCheckable(true);
    connect(follow, &QAction::toggled, &m_state, &TranscriptEditorState::setFollowPlayback);
    QAction *shortcuts = add(QStringLiteral("shortcuts"), translated("Shortcuts"), QStringLiteral("keyboard"));
    shortcuts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    shortcuts->setToolTip(translated("Show transcript shortcuts (%1)").arg(keyText(shortcuts->shortcut())));
    connect(shortcuts, &QAction::triggered, this, [this] {
        auto *sheet = new TranscriptShortcutReferenceSheet(this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });

    m_speakerMenu = new QMenu(this);
    QAction *filter
        = add(QStringLiteral("speakerFilter"), translated("Filter by Speaker"), QStringLiteral("person.crop.circle"));
    filter->setMenu(m_speakerMenu);
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(filter)))
        button->setPopupMode(QToolButton::InstantPopup);

    m_toolbar->addSeparator();
    QAction *find = add(QStringLiteral("find"), translated("Find"), QStringLiteral("magnifyingglass"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setToolTip(translated("Search the transcript (%1)").arg(keyText(find->shortcut())));
    connect(find, &QAction::triggered, this, [this] {
        m_state.search().open();
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    });
    QAction *quickCode = add(QStringLiteral("quickCode"), translated("Quick Code"), QStringLiteral("tag"));
    quickCode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(quickCode, &QAction::triggered, this, [this] { m_state.setShowingQuickCode(true); });

    m_toolbar->addSeparator();
    QAction *undo = add(QStringLiteral("undo"), translated("Undo"), QStringLiteral("arrow.uturn.backward"));
    undo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Z) });
    connect(undo, &QAction::triggered, &m_state, &TranscriptEditorState::performUndo);
    QAction *redo = add(QStringLiteral("redo"), translated("Redo"), QStringLiteral("arrow.uturn.forward"));
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    connect(redo, &QAction::triggered, &m_state, &TranscriptEditorState::performRedo);

    m_toolbar->addSeparator();
    auto *spinner = new BrevaneSpinner(12, m_toolbar);
    spinner->setObjectName(QStringLiteral("suggestAllSpinner"));
    m_suggestAllSpinner = m_toolbar->addWidget(spinner);
    m_suggestAllSpinner->setVisible(false);
    QAction *suggestAll
        = add(QStringLiteral("suggestAll"), translated("Suggest All"), QStringLiteral("sparkles.rectangle.stack"));
    suggestAll->setVisible(false);
    connect(suggestAll, &QAction::triggered, this, [this] {
        if (!m_suggestions)
            return;
        // While a run goes the same button cancels it: the line being asked finishes, nothing further is asked.
        if (m_suggestions->batchState().running)
            m_suggestions->cancelBatch();
        else
            m_suggestions->runBatchSuggestions();
    });

    m_toolbar->addSeparator();
    auto *exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    const QStringList formats { translated("Plain Text (.txt)"), translated("SubRip Subtitles (.srt)"),
                                translated("WebVTT (.vtt)") };
    for (int format = 0; format < formats.size(); ++format)
        connect(exportMenu->addAction(formats[format]), &QAction::triggered, this,
                [this, format] { exportText(format); });
    connect(exportMenu->addAction(translated("Word Document (.docx)")), &QAction::triggered, this,
            &TranscriptEditorView::exportDocx);
    QAction *exporting = add(QStringLiteral("export"), translated("Export"), QStringLiteral("square.and.arrow.up"));
    exporting->setMenu(exportMenu);
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(exporting)))
        button->setPopupMode(QToolButton::InstantPopup);

    auto *recordingMenu = new QMenu(this);
    recordingMenu->setObjectName(QStringLiteral("recordingActionsMenu"));
    connect(recordingMenu->addAction(symbol(QStringLiteral("pencil")), translated("Rename Recording\u2026")),
            &QAction::triggered, this, [this] {
                if (m_window)
                    m_window->beginRecordingRename(m_state.recording());
            });
    QAction *combine = recordingMenu->addAction(symbol(QStringLiteral("text.justify.left")),
                                                translated("Combine Lines into Speaker Turns"));
    combine->setObjectName(QStringLiteral("combineSpeakerTurns"));
    combine->setToolTip(translated("Join consecutive lines by the same speaker into one paragraph each. Codes move "
                                   "with their text; Undo reverses it."));
    connect(combine, &QAction::triggered, this, [this] { m_state.structure().combineIntoSpeakerTurns(); });
    connect(recordingMenu->addAction(symbol(QStringLiteral("arrow.triangle.2.circlepath")),
                                     translated("Re-transcribe\u2026")),
            &QAction::triggered, this, [this] {
                if (m_window)
                    m_window->requestRetranscription(m_state.recording());
            });
    recordingMenu->addSeparator();
    QAction *remove = recordingMenu->addAction(symbol(QStringLiteral("trash"), BrevaneColor::danger()),
                                               translated("Delete Recording\u2026"));
    remove->setObjectName(QStringLiteral("deleteRecording"));
    connect(remove, &QAction::triggered, this, [this] {
        if (m_window)
            m_window->requestRecordingDeletion(m_state.recording());
    });
    // Deleting is drawn in the danger colour, as desktop menus set their destructive items apart.
    recordingMenu->setStyle(new DestructiveMenuStyle(remove, recordingMenu));
    // The items' help shows as the pointer rests on them, as in the desktop's own menus.
    recordingMenu->setToolTipsVisible(true);
    connect(recordingMenu, &QMenu::aboutToShow, this,
            [this, combine] { combine->setEnabled(m_state.structure().canCombineIntoSpeakerTurns()); });
    for (const char *compact : { "shortcuts", "find", "undo", "redo", "followPlayback" }) {
        if (auto *button
            = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action(QString::fromLatin1(compact)))))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    QAction *recordingActions
        = add(QStringLiteral("recordingActions"), translated("Recording Actions"), QStringLiteral("ellipsis.circle"));
    recordingActions->setToolTip(translated("Rename, re-transcribe, or delete this recording"));
    recordingActions->setMenu(recordingMenu);
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(recordingActions)))
        button->setPopupMode(QToolButton::InstantPopup);

    // The menu's symbol says "more"; its help names what is in it. The narrow window keeps more room this way.
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(recordingActions)))
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // A toolbar's buttons take no focus of their own; here every command is reached with Tab as well (the
    // overflow button too, when a narrow window sends commands into it), and the one that has the focus wears
    // the accent ring.
    for (QToolButton *button : m_toolbar->findChildren<QToolButton *>())
        button->setFocusPolicy(Qt::TabFocus);
    m_toolbar->setStyleSheet(QStringLiteral("QToolBar { border: none; background: transparent; }"
                                            "QToolButton:focus { border: 2px solid %1; border-radius: 5px; }")
                                 .arg(BrevaneColor::accent().current().name()));
}

void TranscriptEditorView::buildLegend()
{
    // The chips wrap onto a second row rather than running off a narrow window: every digit's code stays readable.
    m_legend = new BarWidget(this);
    m_legend->setObjectName(QStringLiteral("codingLegend"));
    m_legendChips = new FlowLayout(8, m_legend);
    m_legendChips->setContentsMargins(12, 8, 12, 9);
}

void TranscriptEditorView::refreshLegend()
{
    while (QLayoutItem *item = m_legendChips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *hint
        = new BrevaneText(translated("Click a line (Shift-click for a passage), press 1\u20139 to toggle a code, "
                                     "C or %1 to find any code")
                              .arg(keyText(QKeySequence(Qt::CTRL | Qt::Key_K))),
                          BrevaneFont::system(11, QFont::DemiBold), BrevaneColor::inkSoft(), m_legend);
    hint->setFixedHeight(20);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_legendChips->addWidget(hint);
    auto *divider = new QFrame(m_legend);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(20);
    m_legendChips->addWidget(divider);
    const QList<Code> &codes = m_state.codebook();
    for (qsizetype position = 0; position < std::min<qsizetype>(codes.size(), 9); ++position) {
        auto *chip = new LegendChip(QStringLiteral("%1 = %2").arg(position + 1).arg(codes[position].name),
                                    brevaneHexColor(codes[position].colorHex), m_legend);
        chip->setObjectName(QStringLiteral("legendChip"));
        m_legendChips->addWidget(chip);
    }
    if (codes.size() > 9) {
        auto *more = new BrevaneText(translated("+ %1 more \u00B7 C").arg(codes.size() - 9),
                                     BrevaneFont::system(11, QFont::Medium), BrevaneColor::inkFaint(), m_legend);
        more->setFixedHeight(20);
        more->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_legendChips->addWidget(more);
    }
}

void TranscriptEditorView::buildSearchBar()
{
    m_searchBar = new BarWidget(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    auto *layout = new QHBoxLayout(m_searchBar);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(translated("Search transcript"));
    m_searchField->setFont(BrevaneFont::system(13));
    layout->addWidget(m_searchField, 1);
    m_searchStatus = new QLabel(m_searchBar);
    m_searchStatus->setObjectName(QStringLiteral("searchStatus"));
    m_searchStatus->setTextFormat(Qt::PlainText);
    m_searchStatus->setFont(BrevaneFont::system(11));
    layout->addWidget(m_searchStatus);
    auto stepButton = [this, layout](const QString &arrow, const QKeySequence &shortcut, const QString &help,
                                     bool forward) {
        auto *button = new QToolButton(m_searchBar);
        button->setText(arrow);
        button->setAutoRaise(true);
        auto *action = new QAction(arrow, button);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setToolTip(help.arg(keyText(shortcut)));
        connect(action, &QAction::triggered, this, [this, forward] { m_state.search().goToAdjacentMatch(forward); });
        addAction(action);
        button->setDefaultAction(action);
        layout->addWidget(button);
        return button;
    };
    m_previousMatch = stepButton(QStringLiteral("\u2303"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
                                 translated("Previous match (%1)"), false);
    m_previousMatch->setObjectName(QStringLiteral("previousMatch"));
    m_nextMatch
        = stepButton(QStringLiteral("\u2304"), QKeySequence(Qt::CTRL | Qt::Key_G), translated("Next match (%1)"), true);
    m_nextMatch->setObjectName(QStringLiteral("nextMatch"));
    auto *close = new QToolButton(m_searchBar);
    close->setObjectName(QStringLiteral("closeSearch"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setToolTip(translated("Close search (%1)").arg(keyText(QKeySequence(Qt::Key_Escape))));
    connect(close, &QToolButton::clicked, this, [this] { m_state.search().close(); });
    layout->addWidget(close);

    connect(m_searchField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.search().setQuery(text); });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { m_state.search().goToAdjacentMatch(true); });
    m_searchField->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { m_state.setSearchFieldFocused(now == m_searchField); });
}

bool TranscriptEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_state.search().close();
        m_list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TranscriptEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The transcript is read when the editor first comes on screen, not when the router builds it.
    if (!m_state.hasLoaded()) {
        m_state.load();
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

void TranscriptEditorView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The window hides its screen as the researcher leaves it (the sidebar, a shortcut, another screen's link): a
    // line's text editor left open keeps what was typed by saving it, as the window's other editors save as they
    // go. A minimised window hides spontaneously and keeps the editor as it is; a closing project hides the whole
    // window, whose pending-edits saver has already run, and its session may be gone by then.
    if (!event->spontaneous() && parentWidget() && parentWidget()->isVisible())
        saveDraft(true);
}

bool TranscriptEditorView::saveDraft(bool leaving)
{
    if (!m_state.editingSegmentId())
        return true;
    m_leaving = leaving;
    const bool saved = m_state.structure().saveEditedText();
    m_leaving = false;
    if (saved || !leaving)
        return saved;
    const std::optional<AppAlertError> failure = m_state.alert(TranscriptEditorState::Alert::read);
    if (failure && m_window) {
        m_window->presentError(TranscriptEditorState::alertTitle(TranscriptEditorState::Alert::read), failure->message);
        m_state.dismissAlert(TranscriptEditorState::Alert::read);
    }
    return false;
}

void TranscriptEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_emptyState)
        m_emptyState->setGeometry(m_list->viewport()->rect());
    if (m_palette)
        m_palette->setGeometry(rect());
    QTimer::singleShot(0, this, [this] {
        refreshLineActions();
        refreshTextEditor();
    });
}

void TranscriptEditorView::buildLineActions()
{
    auto *strip = new ActionStrip(m_list->viewport());
    strip->setObjectName(QStringLiteral("lineActions"));
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(8);
    BrevaneButton *edit = inlineButton(translated("Edit"), QStringLiteral("pencil"), BrevaneColor::inkSoft(), strip);
    edit->setObjectName(QStringLiteral("editLine"));
    edit->setToolTip(translated("Correct the transcribed text of this segment"));
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (m_editorLine)
            m_state.beginTextEdit(*m_editorLine);
    });
    layout->addWidget(edit);
    BrevaneButton *code = inlineButton(translated("Code"), QStringLiteral("tag"), BrevaneColor::inkSoft(), strip);
    code->setObjectName(QStringLiteral("codeLine"));
    code->setToolTip(translated("Find a code and apply it to this segment (C or %1)")
                         .arg(keyText(QKeySequence(Qt::CTRL | Qt::Key_K))));
    connect(code, &QAbstractButton::clicked, this, [this] {
        if (!m_editorLine)
            return;
        m_state.setSelectedSegmentId(*m_editorLine);
        m_state.setShowingQuickCode(true);
    });
    layout->addWidget(code);
    BrevaneButton *phrase = inlineButton(translated("Code Selection\u2026"), QStringLiteral("highlighter"),
                                         BrevaneColor::inkSoft(), strip);
    phrase->setObjectName(QStringLiteral("codeSelection"));
    phrase->setToolTip(translated("Pick a phrase within this segment and apply a code to just that excerpt."));
    connect(phrase, &QAbstractButton::clicked, this, [this] {
        if (!m_editorLine)
            return;
        if (const Segment *line = m_state.segment(*m_editorLine))
            m_state.setCodingSelectionSegment(*line);
    });
    layout->addWidget(phrase);
    BrevaneButton *suggest
        = inlineButton(translated("Suggest"), QStringLiteral("sparkles"), BrevaneColor::accent(), strip);
    suggest->setObjectName(QStringLiteral("suggestLine"));
    connect(suggest, &QAbstractButton::clicked, this, [this] {
        if (m_editorLine && m_suggestions)
            m_suggestions->requestSuggestion(*m_editorLine);
    });
    layout->addWidget(suggest);
    m_suggestLine = suggest;
    auto *lineSpinner = new BrevaneSpinner(12, strip);
    lineSpinner->setObjectName(QStringLiteral("suggestLineSpinner"));
    lineSpinner->setColour(BrevaneColor::accent());
    layout->addWidget(lineSpinner);
    m_suggestLineSpinner = lineSpinner;
    m_codeControls = { code, phrase };
    m_lineActions = strip;
    strip->hide();

    auto *bar = new ActionStrip(m_list->viewport());
    bar->setObjectName(QStringLiteral("multiLineActions"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 6, 2);
    barLayout->setSpacing(8);
    m_multiCount = new QLabel(bar);
    m_multiCount->setTextFormat(Qt::PlainText);
    m_multiCount->setFont(BrevaneFont::system(11, QFont::DemiBold));
    barLayout->addWidget(m_multiCount);
    BrevaneButton *codeAll = inlineButton(translated("Code"), QStringLiteral("tag"), BrevaneColor::inkSoft(), bar);
    codeAll->setObjectName(QStringLiteral("codeLines"));
    connect(codeAll, &QAbstractButton::clicked, this, [this] { m_state.setShowingQuickCode(true); });
    barLayout->addWidget(codeAll);
    m_codeControls.append(codeAll);
    BrevaneButton *suggestPassage
        = inlineButton(translated("Suggest"), QStringLiteral("sparkles"), BrevaneColor::accent(), bar);
    suggestPassage->setObjectName(QStringLiteral("suggestPassage"));
    suggestPassage->setToolTip(translated("Ask the local AI to suggest one code for the whole selected passage."));
    connect(suggestPassage, &QAbstractButton::clicked, this, [this] {
        if (m_suggestions)
            m_suggestions->requestPassageSuggestion();
    });
    barLayout->addWidget(suggestPassage);
    m_suggestPassage = suggestPassage;
    auto *passageSpinner = new BrevaneSpinner(12, bar);
    passageSpinner->setObjectName(QStringLiteral("suggestPassageSpinner"));
    passageSpinner->setColour(BrevaneColor::accent());
    barLayout->addWidget(passageSpinner);
    m_suggestPassageSpinner = passageSpinner;
    m_multiActions = bar;
    bar->hide();
}

void TranscriptEditorView::refreshLineActions()
{
    m_list->settle();
    const TranscriptSelection &selection = m_state.selection();
    m_lineActions->hide();
    m_multiActions->hide();
    m_editorLine.reset();
    const bool hasCodes = !m_state.codebook().isEmpty();
    for (QWidget *control : std::as_const(m_codeControls))
        control->setVisible(hasCodes);
    const bool batchRunning = m_suggestions && m_suggestions->batchState().running;
    const auto loading = [this](const std::optional<QUuid> &id) {
        if (!m_suggestions || !id)
            return false;
        const std::optional<SuggestionUIState> state = m_suggestions->stateFor(*id);
        return state && state->kind == SuggestionUIState::Kind::loading;
    };
    if (selection.ids.size() >= 2) {
        if (!selection.focus || m_state.editingSegmentId() == selection.focus)
            return;
        const QRect row = m_list->lineRect(*selection.focus);
        if (row.isEmpty())
            return;
        // The passage goes to the model only when a model is there to take it.
        const bool focusLoading = loading(selection.focus);
        const bool modelReady = m_suggestions && m_suggestions->aiEnvironment()
            && m_suggestions->aiEnvironment()->preferredSuggestionModel();
        m_suggestPassage->setVisible(m_suggestions && hasCodes && !focusLoading);
        m_suggestPassage->setEnabled(!batchRunning && modelReady);
        m_suggestPassageSpinner->setVisible(m_suggestions && hasCodes && focusLoading);
        const qsizetype count = m_state.selectedRowsInOrder().size();
        m_multiCount->setText(translated("%1 lines").arg(count));
        m_codeControls.at(2)->setToolTip(
            translated("Find a code and apply it to all %1 selected lines (C or %2), or press 1\u20139")
                .arg(count)
                .arg(keyText(QKeySequence(Qt::CTRL | Qt::Key_K))));
        m_multiActions->adjustSize();
        m_multiActions->move(row.right() - 12 - m_multiActions->width(), row.top() + 2);
        m_multiActions->show();
        m_multiActions->raise();
        return;
    }
    const std::optional<QUuid> target = m_state.hoveredSegmentId() ? m_state.hoveredSegmentId() : selection.focus;
    if (!target || m_state.editingSegmentId() == target)
        return;
    const QRect row = m_list->lineRect(*target);
    const Segment *line = m_state.segment(*target);
    if (row.isEmpty() || !line)
        return;
    m_editorLine = *target;
    m_codeControls.at(1)->setEnabled(!line->text.trimmed().isEmpty());
    // Suggest is offered on the focus line while it has no code of its own.
    const bool offersSuggest
        = m_suggestions && hasCodes && target == selection.focus && m_state.acceptedCodes(*target).isEmpty();
    const bool lineLoading = loading(target);
    m_suggestLine->setVisible(offersSuggest && !lineLoading);
    m_suggestLine->setEnabled(!batchRunning);
    m_suggestLine->setToolTip(batchRunning
                                  ? translated("Suggest All is running \u2014 this segment will get its suggestion in "
                                               "turn.")
                                  : translated("Ask the local AI model to suggest a code for this segment."));
    m_suggestLineSpinner->setVisible(offersSuggest && lineLoading);
    m_lineActions->adjustSize();
    m_lineActions->move(row.right() - 12 - m_lineActions->width(), row.top() + 2);
    m_lineActions->show();
    m_lineActions->raise();
}

void TranscriptEditorView::buildTextEditor()
{
    m_textEditorHost = new QWidget(m_list->viewport());
    m_textEditorHost->setObjectName(QStringLiteral("lineTextEditor"));
    auto *layout = new QVBoxLayout(m_textEditorHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_textEditor = new QPlainTextEdit(m_textEditorHost);
    m_textEditor->setObjectName(QStringLiteral("lineTextField"));
    m_textEditor->setFont(BrevaneFont::system(13));
    m_textEditor->setFixedHeight(TranscriptLineDelegate::editorHeight - 40);
    connect(m_textEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_textEditorLine && m_textEditorLine == m_state.editingSegmentId())
            m_state.setEditDraftText(m_textEditor->toPlainText());
    });
    layout->addWidget(m_textEditor);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *save = new BrevaneButton(translated("Save"), BrevanePrimaryButtonStyle(), m_textEditorHost);
    save->setObjectName(QStringLiteral("saveText"));
    connect(save, &QAbstractButton::clicked, this, [this] {
        m_state.setEditDraftText(m_textEditor->toPlainText());
        m_state.structure().saveEditedText();
        if (!m_state.editingSegmentId())
            m_list->setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(save);
    auto *cancel = new BrevaneButton(translated("Cancel"), BrevaneGhostButtonStyle(), m_textEditorHost);
    cancel->setObjectName(QStringLiteral("cancelText"));
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        m_state.cancelTextEdit();
        m_list->setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_textEditorHost->hide();
}

void TranscriptEditorView::refreshTextEditor()
{
    m_list->settle();
    const std::optional<QUuid> editing = m_state.editingSegmentId();
    if (!editing) {
        m_textEditorLine.reset();
        m_textEditorHost->hide();
        return;
    }
    // The editor shows the draft of the line being edited: another line's editor starts from that line's text,
    // and the same line scrolled out of view and back keeps what was typed.
    const bool newLine = m_textEditorLine != editing;
    if (newLine) {
        m_textEditorLine.reset();
        m_textEditor->setPlainText(m_state.editDraftText());
        m_textEditorLine = editing;
    }
    const QModelIndex index = m_list->lineModel()->indexOf(*editing);
    const QRect textRect
        = index.isValid() ? m_list->lineDelegate()->textRect(m_list->visualRect(index), index) : QRect();
    if (textRect.isEmpty()) {
        m_textEditorHost->hide();
        return;
    }
    const bool appearing = m_textEditorHost->isHidden();
    m_textEditorHost->setGeometry(textRect.left(), textRect.top(), textRect.width(),
                                  TranscriptLineDelegate::editorHeight);
    if (appearing)
        m_textEditorHost->show();
    if (appearing || newLine)
        m_textEditor->setFocus(Qt::OtherFocusReason);
}

void TranscriptEditorView::setPlaybackUnavailableReason(const std::optional<QString> &reason)
{
    m_playbackUnavailableReason = reason;
    refreshToolbar();
    m_list->viewport()->update();
}

void TranscriptEditorView::setPlaying(bool playing)
{
    QAction *play = action(QStringLiteral("play"));
    play->setText(playing ? translated("Pause") : translated("Play"));
    play->setIcon(symbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
}

// Rebuilt when the speakers or the filter change; the toolbar's other items follow every selection.
void TranscriptEditorView::refreshSpeakerMenu()
{
    m_speakerMenu->clear();
    // clear() takes the actions but not their radio group.
    qDeleteAll(m_speakerMenu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(m_speakerMenu);
    QAction *all = m_speakerMenu->addAction(translated("All Speakers"));
    all->setCheckable(true);
    all->setChecked(!m_state.speakerFilter());
    group->addAction(all);
    connect(all, &QAction::triggered, this, [this] {
        if (m_state.speakerFilter())
            m_state.chooseSpeakerFilter(m_state.speakerFilter());
    });
    m_speakerMenu->addSeparator();
    for (const Speaker &speaker : m_state.sortedSpeakers()) {
        QAction *item = m_speakerMenu->addAction(menuText(speaker.displayName));
        item->setCheckable(true);
        item->setChecked(m_state.speakerFilter() == speaker.id);
        group->addAction(item);
        const QUuid id = speaker.id;
        connect(item, &QAction::triggered, this, [this, id] { m_state.chooseSpeakerFilter(id); });
    }
}

void TranscriptEditorView::refreshToolbar()
{
    const bool media = m_state.hasMedia();
    // The delegate is told rather than asking per painted row, which would look for the file each time.
    m_list->lineDelegate()->setPlaybackOff(!media || m_playbackUnavailableReason.has_value());
    m_list->setTimecodeHelp(
        !media ? translated("This is a sample project \u2014 there's no audio file to play.")
               : m_playbackUnavailableReason.value_or(translated("Play the recording from this segment")));
    QAction *play = action(QStringLiteral("play"));
    // A file that is there but cannot be heard keeps Play off, with the reason, whenever the toolbar is redrawn.
    play->setEnabled(media && !m_playbackUnavailableReason);
    play->setToolTip(!media ? translated("This is a sample project \u2014 there's no audio file to play.")
                            : m_playbackUnavailableReason.value_or(QString()));
    QAction *follow = action(QStringLiteral("followPlayback"));
    follow->setEnabled(media);
    follow->setChecked(m_state.followPlayback());
    follow->setToolTip(
        !media ? translated("This is a sample project \u2014 there's no audio to follow.")
            : m_state.followPlayback()
            ? translated("Following playback \u2014 the transcript scrolls to and highlights the playing "
                         "segment.")
            : translated("Not following playback \u2014 turn on to auto-scroll to the playing segment."));

    QAction *filter = action(QStringLiteral("speakerFilter"));
    filter->setIcon(symbol(m_state.speakerFilter() ? QStringLiteral("person.crop.circle.badge.checkmark")
                                                   : QStringLiteral("person.crop.circle")));
    filter->setEnabled(!m_state.speakerLookup().isEmpty());
    filter->setToolTip(m_state.speakerLookup().isEmpty()
                           ? translated("This recording has no identified speakers to filter by.")
                           : translated("Show only one speaker's segments, or All Speakers."));

    action(QStringLiteral("find"))->setEnabled(!m_state.segments().isEmpty());
    QAction *quickCode = action(QStringLiteral("quickCode"));
    quickCode->setEnabled(!m_state.codebook().isEmpty() && m_state.selection().focus.has_value());
    quickCode->setToolTip(
        m_state.selection().focus
            ? translated("Find or create a code for the selected lines (C or %1)").arg(keyText(quickCode->shortcut()))
            : translated("Select a transcript line (Shift-click for a passage), then press C or %1 "
                         "to code it.")
                  .arg(keyText(quickCode->shortcut())));
    QAction *undo = action(QStringLiteral("undo"));
    undo->setEnabled(m_state.canUndo());
    const std::optional<QString> undoName = m_state.undoManager().undoActionName();
    undo->setToolTip(undoName ? translated("Undo %1").arg(*undoName) : translated("Nothing to undo"));
    QAction *redo = action(QStringLiteral("redo"));
    redo->setEnabled(m_state.canRedo());
    const std::optional<QString> redoName = m_state.undoManager().redoActionName();
    redo->setToolTip(redoName ? translated("Redo %1").arg(*redoName) : translated("Nothing to redo"));
    action(QStringLiteral("export"))->setEnabled(!m_state.segments().isEmpty());
}

void TranscriptEditorView::refreshPresentation()
{
    const bool hasLines = !m_state.segments().isEmpty();
    m_legend->setVisible(!m_state.codebook().isEmpty());
    m_noCodesBanner->setVisible(hasLines && m_state.codebook().isEmpty());
    m_localAiBanner->setVisible(hasLines && m_suggestions && m_suggestions->aiProbeCompleted()
                                && !m_suggestions->aiEnvironment());
    const bool modelReady
        = m_suggestions && m_suggestions->aiEnvironment() && m_suggestions->aiEnvironment()->preferredSuggestionModel();
    m_discoverThemes->setEnabled(modelReady);
    m_discoverThemes->setToolTip(modelReady ? translated("Let the local AI read this transcript and propose recurring "
                                                         "themes as candidate codes. You review each one.")
                                            : translated("Needs local AI \u2014 see the setup banner above to get "
                                                         "started."));

    TranscriptSearch &search = m_state.search();
    m_searchBar->setVisible(search.isActive());
    if (m_searchField->text() != search.query())
        m_searchField->setText(search.query());
    m_searchStatus->setText(search.query().trimmed().isEmpty() ? QStringLiteral(" ") : search.status());
    const bool hasMatches = !search.matchIds().isEmpty();
    m_previousMatch->setVisible(hasMatches);
    m_nextMatch->setVisible(hasMatches);
    for (QAction *step : m_previousMatch->actions() + m_nextMatch->actions())
        step->setEnabled(hasMatches);

    const bool empty = m_state.visibleSegments().isEmpty();
    m_emptyState->setVisible(empty && m_state.hasLoaded());
    if (empty) {
        delete m_emptyState;
        m_emptyState = m_state.speakerFilter()
            ? new BrevaneEmptyState(QStringLiteral("person.crop.circle.badge.xmark"),
                                    translated("No Segments for This Speaker"),
                                    translated("Nothing matches the current speaker filter. Choose All Speakers to see "
                                               "the full transcript."),
                                    std::nullopt, {}, m_list->viewport())
            : new BrevaneEmptyState(QStringLiteral("text.quote"), translated("No Transcript Yet"),
                                    translated("This recording has no transcript segments."), std::nullopt, {},
                                    m_list->viewport());
        m_emptyState->setObjectName(QStringLiteral("emptyState"));
        m_emptyState->setGeometry(m_list->viewport()->rect());
        m_emptyState->setVisible(true);
    }

    refreshToolbar();
    refreshSpeakerMenu();
    refreshSuggestAll();
    refreshLineActions();
    refreshTextEditor();
    presentPalette();
    if (auto *setup = qobject_cast<OllamaSetupSheet *>(m_sheet.data()); setup && !m_state.showingAISetup())
        setup->close();
    if (auto *phrase = qobject_cast<CodeSelectionSheet *>(m_sheet.data());
        phrase && phrase->isVisible() && !m_state.codingSelectionSegment())
        phrase->accept();
    presentSheets();
    presentThemeDiscovery();
}

void TranscriptEditorView::presentThemeDiscovery()
{
    if (!m_state.showingThemeDiscovery() || m_themeSheet || !m_suggestions)
        return;
    auto *sheet = new ThemeDiscoverySheet(m_state.session(), m_state.codebook(), m_suggestions->requestModel(),
                                          m_suggestions->serverUrl(), this);
    // Every theme added as a code reads the codebook and transcript again, so the legend and banners follow.
    connect(sheet, &ThemeDiscoverySheet::codebookChanged, this, [this] { m_state.load(); });
    connect(sheet, &QDialog::finished, this, [this] {
        m_state.setShowingThemeDiscovery(false);
        m_list->setFocus(Qt::OtherFocusReason);
    });
    m_themeSheet = sheet;
    sheet->open();
}

void TranscriptEditorView::presentPalette()
{
    const bool wanted
        = m_state.showingQuickCode() && m_state.selection().focus && m_state.segment(*m_state.selection().focus);
    if (!wanted) {
        if (m_palette) {
            m_palette->hide();
            m_palette->deleteLater();
            m_palette.clear();
            if (!m_state.showingQuickCode())
                m_list->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (m_palette)
        return;
    EditorCoding &coding = m_state.coding();
    QuickCodePaletteModel model(
        m_state.codebook(), coding.paletteAppliedCodeIds(),
        [this](const Code &code, bool next) { m_state.coding().applyFromPalette(code, next); },
        [this](const QString &name, bool next) { m_state.coding().createFromPalette(name, next); });
    m_palette = new QuickCodePanel(
        std::move(model), coding.paletteTargetText(), [this] { m_state.setShowingQuickCode(false); }, this);
    m_palette->present();
}

void TranscriptEditorView::presentSheets()
{
    if (m_sheet)
        return;
    if (m_state.showingAISetup() && m_suggestions) {
        QSettings settings;
        auto *sheet = new OllamaSetupSheet(
            [this] {
                if (m_suggestions)
                    m_suggestions->probeAIEnvironment();
            },
            [this] { m_state.setShowingAISetup(false); }, OllamaSetupSheet::downloadPage(settings), this);
        sheet->setEnvironment(m_suggestions->aiEnvironment());
        // Escape or the window's close button dismiss it too.
        connect(sheet, &QDialog::finished, this, [this] {
            if (m_state.showingAISetup())
                m_state.setShowingAISetup(false);
        });
        m_sheet = sheet;
    } else if (const std::optional<Segment> &line = m_state.splittingSegment()) {
        const Segment target = *line;
        auto *sheet = new SplitSegmentSheet(
            target, !m_state.acceptedAssignments(target.id).isEmpty(),
            [this, target](qint64 offset) { m_state.structure().performSplit(target.id, offset); }, this);
        connect(sheet, &QDialog::rejected, this, [this] { m_state.setSplittingSegment(std::nullopt); });
        m_sheet = sheet;
    } else if (const std::optional<Segment> &phraseLine = m_state.codingSelectionSegment()) {
        const Segment target = *phraseLine;
        auto *sheet = new CodeSelectionSheet(
            target, m_state.codebook(),
            [this, target](qint64 start, qint64 end, const Code &code) {
                m_state.setCodingSelectionSegment(std::nullopt);
                m_state.coding().assignCode(code, target.id, start, end);
            },
            this);
        connect(sheet, &QDialog::rejected, this, [this] { m_state.setCodingSelectionSegment(std::nullopt); });
        if (m_suggestions) {
            const QUuid id = target.id;
            sheet->setAssistant({ [this, id](const SuggestionExcerpt &excerpt) {
                                     if (m_suggestions)
                                         m_suggestions->requestSuggestion(id, excerpt);
                                 },
                                  [this, id](CodeAssignmentStatus status) {
                                      if (!m_suggestions)
                                          return;
                                      m_suggestions->recordDecision(id, status);
                                      // An accepted suggestion closes the sheet once it is written; a rejected one
                                      // leaves it open.
                                      if (status == CodeAssignmentStatus::accepted && !m_suggestions->stateFor(id))
                                          m_state.setCodingSelectionSegment(std::nullopt);
                                  } });
            sheet->setSuggestionState(m_suggestions->stateFor(id));
            connect(m_suggestions, &SuggestionState::suggestionChanged, sheet, [this, sheet, id](const QUuid &changed) {
                if (changed == id && m_suggestions)
                    sheet->setSuggestionState(m_suggestions->stateFor(id));
            });
        }
        m_sheet = sheet;
    } else {
        return;
    }
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &QDialog::finished, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    m_sheet->open();
}

void TranscriptEditorView::presentAlerts()
{
    if (m_alertBox || m_leaving)
        return;
    using Alert = TranscriptEditorState::Alert;
    for (Alert kind : { Alert::structuralEdit, Alert::read, Alert::suggestion, Alert::exportFailure }) {
        const std::optional<AppAlertError> alert = m_state.alert(kind);
        if (!alert)
            continue;
        m_alertBox = BrevaneAlert::error(this, TranscriptEditorState::alertTitle(kind), alert->message);
        connect(m_alertBox, &QMessageBox::finished, this, [this, kind] {
            m_state.dismissAlert(kind);
            QTimer::singleShot(0, this, &TranscriptEditorView::presentAlerts);
        });
        m_alertBox->open();
        return;
    }
}

void TranscriptEditorView::showContextMenu(const QUuid &lineId, const QPoint &globalPosition)
{
    const Segment *line = m_state.segment(lineId);
    if (!line || m_state.editingSegmentId())
        return;
    const Segment target = *line;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lineContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *split = menu->addAction(translated("Split Segment\u2026"));
    split->setEnabled(TranscriptLineText::words(target.text).size() >= 2);
    connect(split, &QAction::triggered, this, [this, target] { m_state.setSplittingSegment(target); });
    if (const std::optional<Segment> previous = m_state.structure().previousSegment(lineId)) {
        QAction *merge = menu->addAction(translated("Merge with Previous"));
        const bool hidden = m_state.speakerFilter() && previous->speakerId != target.speakerId;
        merge->setEnabled(!hidden);
        if (hidden)
            merge->setToolTip(
                translated("The previous segment belongs to another speaker hidden by the current filter. "
                           "Choose All Speakers to merge across speakers."));
        const QUuid first = previous->id;
        connect(merge, &QAction::triggered, this,
                [this, first, lineId] { m_state.structure().performMerge(first, lineId); });
    }
    if (m_state.selection().ids.size() >= 2 && m_state.selection().contains(lineId)) {
        menu->addSeparator();
        QAction *mergeSelected = menu->addAction(translated("Merge Selected Lines"));
        mergeSelected->setEnabled(m_state.structure().selectedLinesAreMergeable());
        connect(mergeSelected, &QAction::triggered, this, [this] { m_state.structure().mergeSelectedLines(); });
    }
    // The hover strip's Suggest, reachable from the keyboard's menu key as well.
    const bool passage = m_state.selection().ids.size() >= 2 && m_state.selection().contains(lineId);
    // Like the strip's, a single line is offered Suggest only while it has no code.
    if (m_suggestions && !m_state.codebook().isEmpty() && (passage || m_state.acceptedCodes(lineId).isEmpty())) {
        menu->addSeparator();
        QAction *suggest
            = menu->addAction(passage ? translated("Suggest a Code for the Passage") : translated("Suggest a Code"));
        suggest->setObjectName(QStringLiteral("suggestFromMenu"));
        const std::optional<SuggestionUIState> current
            = m_suggestions->stateFor(passage ? m_state.selection().focus.value_or(lineId) : lineId);
        const bool modelReady
            = m_suggestions->aiEnvironment() && m_suggestions->aiEnvironment()->preferredSuggestionModel();
        suggest->setEnabled(!m_suggestions->batchState().running
                            && !(current && current->kind == SuggestionUIState::Kind::loading)
                            && (!passage || modelReady));
        connect(suggest, &QAction::triggered, this, [this, passage, lineId] {
            if (!m_suggestions)
                return;
            if (passage)
                m_suggestions->requestPassageSuggestion();
            else
                m_suggestions->requestSuggestion(lineId);
        });
    }
    menu->setToolTipsVisible(true);
    menu->popup(globalPosition);
}

void TranscriptEditorView::showSpeakerPopover(const QUuid &lineId, const QRect &rowRect)
{
    m_state.speakers().beginRename(lineId);
    if (!m_state.renamingSegmentId())
        return;
    auto *popover = new SpeakerPopover(m_state, this);
    popover->adjustSize();
    popover->move(popupPosition(m_list->viewport()->mapToGlobal(QPoint(rowRect.left() + 110, rowRect.top() + 24)),
                                m_list->viewport()->mapToGlobal(rowRect.topLeft()).y(), popover->size(), this));
    popover->show();
    popover->nameField()->setFocus(Qt::PopupFocusReason);
    popover->nameField()->selectAll();
}

void TranscriptEditorView::exportText(int format)
{
    const QList<Segment> lines = m_state.segments();
    const QList<Speaker> speakers = m_state.speakerLookup().values();
    const QString text = format == 1 ? TranscriptFormatter::srt(lines, speakers)
        : format == 2                ? TranscriptFormatter::vtt(lines, speakers)
                                     : TranscriptFormatter::plainText(lines, speakers);
    const QString extension = format == 1 ? QStringLiteral("srt")
        : format == 2                     ? QStringLiteral("vtt")
                                          : QStringLiteral("txt");
    auto onError = [this](const std::exception &error) {
        m_state.raise(TranscriptEditorState::Alert::exportFailure, QString::fromUtf8(error.what()));
    };
    if (!m_exportTarget.isEmpty()) {
        try {
            FileExport::writeText(m_exportTarget, text);
        } catch (const std::exception &error) {
            onError(error);
        }
        return;
    }
    FileExport::saveText(text, m_state.recording().displayName, extension, onError);
}

void TranscriptEditorView::exportDocx()
{
    const QList<Segment> lines = m_state.segments();
    const QList<Speaker> speakers = m_state.speakerLookup().values();
    const QString title = m_state.recording().displayName;
    // A long transcript takes a moment to package: the document is built off the window's thread.
    Job *job = m_state.session().jobs().start(
        this,
        [lines, speakers, title](const JobContext &) { return TranscriptFormatter::docx(title, lines, speakers); },
        [this, title](QByteArray data) {
            auto onError = [this](const std::exception &error) {
                m_state.raise(TranscriptEditorState::Alert::exportFailure, QString::fromUtf8(error.what()));
            };
            if (!m_exportTarget.isEmpty()) {
                try {
                    FileExport::writeData(m_exportTarget, data);
                } catch (const std::exception &error) {
                    onError(error);
                }
                return;
            }
            FileExport::saveData(data, title, QStringLiteral("docx"), onError);
        });
    connect(job, &Job::failed, this,
            [this](const QString &message) { m_state.raise(TranscriptEditorState::Alert::exportFailure, message); });
}
