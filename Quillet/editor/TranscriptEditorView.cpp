#include "TranscriptEditorView.h"

#include "CodeSelectionSheet.h"
#include "EditorCoding.h"
#include "EditorSpeakers.h"
#include "EditorStructure.h"
#include "EditorViewSupport.h"
#include "FlowLayout.h"
#include "LineTextEditor.h"
#include "OllamaSetupSheet.h"
#include "QuickCodePanel.h"
#include "SpeakerPopover.h"
#include "SplitSegmentSheet.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorToolbar.h"
#include "TranscriptLineActions.h"
#include "TranscriptLineText.h"
#include "TranscriptSearchBar.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "app/ProjectViewState.h"
#include "codebook/ThemeDiscoverySheet.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "exports/FileExport.h"

#include <BrevaneExport/TranscriptFormatter.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using EditorViewSupport::BarWidget;
using EditorViewSupport::keyText;

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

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
    m_toolbar = new TranscriptEditorToolbar(m_state, window, this);
    connect(m_toolbar, &TranscriptEditorToolbar::playbackToggleRequested, this,
            &TranscriptEditorView::playbackToggleRequested);
    connect(m_toolbar, &TranscriptEditorToolbar::findRequested, this, [this] { m_searchBar->openAndFocus(); });
    connect(m_toolbar, &TranscriptEditorToolbar::textExportRequested, this, &TranscriptEditorView::exportText);
    connect(m_toolbar, &TranscriptEditorToolbar::docxExportRequested, this, &TranscriptEditorView::exportDocx);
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
    m_searchBar = new TranscriptSearchBar(m_state, this);
    connect(m_searchBar, &TranscriptSearchBar::closedFromKeyboard, this,
            [this] { m_list->setFocus(Qt::OtherFocusReason); });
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

    m_lineActions = new TranscriptLineActions(m_state, *m_list);
    m_textEditor = new LineTextEditor(m_state, *m_list);

    connect(m_list, &TranscriptListView::contextMenuRequestedForLine, this, &TranscriptEditorView::showContextMenu);
    connect(m_list, &TranscriptListView::speakerHeaderClicked, this, &TranscriptEditorView::showSpeakerPopover);
    connect(m_list, &TranscriptListView::timecodeClicked, this, &TranscriptEditorView::playFromLineRequested);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_lineActions->refresh();
        m_textEditor->refresh();
    });

    connect(&m_state, &TranscriptEditorState::codebookChanged, this, [this] {
        refreshLegend();
        refreshPresentation();
    });
    connect(&m_state, &TranscriptEditorState::linesReset, this, &TranscriptEditorView::refreshPresentation);
    connect(&m_state, &TranscriptEditorState::speakersChanged, this, [this] {
        refreshToolbar();
        m_toolbar->refreshSpeakerMenu();
    });
    connect(&m_state, &TranscriptEditorState::presentationChanged, this, &TranscriptEditorView::refreshPresentation);
    connect(&m_state, &TranscriptEditorState::selectionChanged, this, [this] {
        m_lineActions->refresh();
        refreshToolbar();
    });
    connect(&m_state, &TranscriptEditorState::lineChanged, this, [this] {
        // Row heights settle on the next layout pass; the floating controls follow then.
        QTimer::singleShot(0, this, [this] {
            m_lineActions->refresh();
            m_textEditor->refresh();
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
    m_toolbar->setSuggestions(suggestions);
    m_lineActions->setSuggestions(suggestions);
    if (suggestions) {
        connect(suggestions, &SuggestionState::suggestionChanged, this, [this] {
            scheduleSuggestAllRefresh();
            QTimer::singleShot(0, m_lineActions, &TranscriptLineActions::refresh);
        });
        connect(suggestions, &SuggestionState::batchChanged, this, [this] {
            m_toolbar->refreshSuggestAll();
            m_lineActions->refresh();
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
        m_toolbar->refreshSuggestAll();
    });
}

QAction *TranscriptEditorView::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

QToolBar *TranscriptEditorView::toolbar() const
{
    return m_toolbar;
}

QLineEdit *TranscriptEditorView::searchField() const
{
    return m_searchBar->field();
}

QPlainTextEdit *TranscriptEditorView::textEditor() const
{
    return m_textEditor->field();
}

QWidget *TranscriptEditorView::lineActions() const
{
    return m_lineActions->lineStrip();
}

// The recording's name keeps room for a readable start (up to 240 px); a narrow window sends the toolbar's
// trailing commands to its overflow menu before it cuts the name to a few letters.
void TranscriptEditorView::fitTitleWidth()
{
    const int full = QFontMetrics(m_title->font()).horizontalAdvance(m_title->text()) + 4;
    m_title->setMinimumWidth(std::clamp(full, 60, 240));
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
        m_lineActions->refresh();
        m_textEditor->refresh();
    });
}

void TranscriptEditorView::setPlaybackUnavailableReason(const std::optional<QString> &reason)
{
    m_playbackUnavailableReason = reason;
    m_toolbar->setPlaybackUnavailableReason(reason);
    refreshToolbar();
    m_list->viewport()->update();
}

void TranscriptEditorView::setPlaying(bool playing)
{
    m_toolbar->setPlaying(playing);
}

void TranscriptEditorView::refreshToolbar()
{
    const bool media = m_state.hasMedia();
    // The delegate is told rather than asking per painted row, which would look for the file each time.
    m_list->lineDelegate()->setPlaybackOff(!media || m_playbackUnavailableReason.has_value());
    m_list->setTimecodeHelp(
        !media ? translated("This is a sample project \u2014 there's no audio file to play.")
               : m_playbackUnavailableReason.value_or(translated("Play the recording from this segment")));
    m_toolbar->refresh();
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

    m_searchBar->refresh();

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
    m_toolbar->refreshSpeakerMenu();
    m_toolbar->refreshSuggestAll();
    m_lineActions->refresh();
    m_textEditor->refresh();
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
