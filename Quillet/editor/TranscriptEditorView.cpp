#include "TranscriptEditorView.h"

#include "EditorCoding.h"
#include "EditorSheets.h"
#include "EditorSpeakers.h"
#include "EditorStructure.h"
#include "EditorViewSupport.h"
#include "FlowLayout.h"
#include "LineTextEditor.h"
#include "QuickCodePanel.h"
#include "SpeakerPopover.h"
#include "SuggestionState.h"
#include "TranscriptCodingLegend.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorToolbar.h"
#include "TranscriptHintBanners.h"
#include "TranscriptLineActions.h"
#include "TranscriptLineText.h"
#include "TranscriptSearchBar.h"

#include "app/JobRunner.h"
#include "app/Navigator.h"
#include "app/ProjectSession.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "services/FileExport.h"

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

} // namespace

// The editor.

TranscriptEditorView::TranscriptEditorView(TranscriptEditorState &state, Navigator *window, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_window(window)
{
    setObjectName(QStringLiteral("transcriptEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sheets = new EditorSheets(m_state, this);
    connect(m_sheets, &EditorSheets::closed, this, [this] { m_list->setFocus(Qt::OtherFocusReason); });
    m_toolbar = new TranscriptEditorToolbar(m_state, window, this);
    connect(m_toolbar, &TranscriptEditorToolbar::playbackToggleRequested, this,
            &TranscriptEditorView::playbackToggleRequested);
    connect(m_toolbar, &TranscriptEditorToolbar::findRequested, this, [this] { m_searchBar->openAndFocus(); });
    connect(m_toolbar, &TranscriptEditorToolbar::textExportRequested, this, &TranscriptEditorView::exportTranscript);
    connect(m_toolbar, &TranscriptEditorToolbar::docxExportRequested, this,
            &TranscriptEditorView::exportDocxTranscript);
    layout->addWidget(buildHeader());
    m_legend = new TranscriptCodingLegend(this);
    layout->addWidget(m_legend);
    m_searchBar = new TranscriptSearchBar(m_state, this);
    connect(m_searchBar, &TranscriptSearchBar::closedFromKeyboard, this,
            [this] { m_list->setFocus(Qt::OtherFocusReason); });
    layout->addWidget(m_searchBar);

    m_banners = new TranscriptHintBanners(m_state, window, this);
    connect(m_banners, &TranscriptHintBanners::themeDiscoveryRequested, m_sheets, &EditorSheets::openThemeDiscovery);
    layout->addWidget(m_banners->localAiBanner());
    layout->addWidget(m_banners->noCodesBanner());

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

    connectState();

    if (m_window) {
        // Quitting or closing the project saves a line's text editor left open, like the window's other editors.
        m_window->session().addPendingWriting(this, [this] { return saveDraft(false); });
        // A rename from the window or the sidebar reaches the title and the names of exported files.
        connect(m_window, &Navigator::recordingsChanged, this, [this] {
            if (const std::optional<Recording> recording = m_window->recording(m_state.recording().id)) {
                m_state.setRecording(*recording);
                m_title->setText(recording->displayName);
                fitTitleWidth();
            }
        });
    }

    m_legend->refresh(m_state.codebook());
    refreshPresentation();
}

QWidget *TranscriptEditorView::buildHeader()
{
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
    return header;
}

void TranscriptEditorView::connectState()
{
    connect(&m_state, &TranscriptEditorState::codebookChanged, this, [this] {
        m_legend->refresh(m_state.codebook());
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
    m_sheets->setSuggestions(suggestions);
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
            m_sheets->environmentChanged();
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

QDialog *TranscriptEditorView::sheet() const
{
    return m_sheets->current();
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

void TranscriptEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The transcript is read when the editor first comes on screen, not when the router builds it, and on the job
    // runner: the lines arrive a moment later while the window keeps answering.
    if (!m_state.hasLoaded() && !m_state.isLoading()) {
        if (m_state.firstReadFailure())
            m_state.retryFirstRead();
        else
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
    m_banners->refresh(hasLines, m_suggestions);

    m_searchBar->refresh();

    // Until the first read arrives there is nothing to say about the transcript; a first read that failed leaves
    // nothing to work on, so the list says why and offers to read again rather than wait for the next visit.
    const std::optional<QString> &failure = m_state.firstReadFailure();
    const bool failed = failure && !m_state.isLoading();
    const bool empty = m_state.visibleSegments().isEmpty() && (m_state.hasLoaded() || failed);
    m_emptyState->hide();
    if (empty) {
        // Not deleted at once: the failure's Try Again may be the button whose click brought us here.
        m_emptyState->deleteLater();
        m_emptyState = failed ? new BrevaneEmptyState(
                           QStringLiteral("exclamationmark.triangle"),
                           TranscriptEditorState::alertTitle(TranscriptEditorState::Alert::read), *failure,
                           translated("Try Again"), [this] { m_state.retryFirstRead(); }, m_list->viewport())
            : m_state.speakerFilter()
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
    m_sheets->present();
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

FileExport::ErrorHandler TranscriptEditorView::exportErrorHandler()
{
    // The save panel is not modal: the researcher may leave the recording, or close the project, before confirming
    // it, and the write then fails with neither this editor nor its state left to tell.
    return [self = QPointer(this), window = m_window](const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        if (self)
            self->m_state.raise(TranscriptEditorState::Alert::exportFailure, message);
        else
            Navigator::presentLateError(
                window, TranscriptEditorState::alertTitle(TranscriptEditorState::Alert::exportFailure), message);
    };
}

void TranscriptEditorView::exportTranscript(TranscriptEditorToolbar::ExportFormat format)
{
    using ExportFormat = TranscriptEditorToolbar::ExportFormat;
    const QList<Segment> lines = m_state.segments();
    const QList<Speaker> speakers = m_state.speakerLookup().values();
    QString text;
    QString extension;
    switch (format) {
    case ExportFormat::plainText:
        text = TranscriptFormatter::plainText(lines, speakers);
        extension = QStringLiteral("txt");
        break;
    case ExportFormat::subRip:
        text = TranscriptFormatter::srt(lines, speakers);
        extension = QStringLiteral("srt");
        break;
    case ExportFormat::webVtt:
        text = TranscriptFormatter::vtt(lines, speakers);
        extension = QStringLiteral("vtt");
        break;
    }
    const FileExport::ErrorHandler onError = exportErrorHandler();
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

void TranscriptEditorView::exportDocxTranscript()
{
    const QList<Segment> lines = m_state.segments();
    const QList<Speaker> speakers = m_state.speakerLookup().values();
    const QString title = m_state.recording().displayName;
    // A long transcript takes a moment to package: the document is built off the window's thread.
    Job *job = m_state.session().start(
        this,
        [lines, speakers, title](const JobContext &) { return TranscriptFormatter::docx(title, lines, speakers); },
        [this, title](QByteArray data) {
            const FileExport::ErrorHandler onError = exportErrorHandler();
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
