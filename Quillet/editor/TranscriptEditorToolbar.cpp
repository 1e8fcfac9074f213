/*
 * Builds the transcript editor's toolbar once, then redraws it from the editor's state on request.
 * Every command is an action with an object name, and later calls find it again by that name
 * rather than through a stored pointer. Clicks go out along one of three paths: straight to the
 * state or the suggestion run, to the window for recording-wide actions, or as a signal for
 * playback, search and export. The refresh methods copy the state into labels, checks, tooltips
 * and enabled flags, and have to be called after the state changes, since the constructor connects
 * none of the state's signals to them.
 */
#include "TranscriptEditorToolbar.h"

#include "EditorStructure.h"
#include "EditorViewSupport.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptShortcutReferenceSheet.h"

#include "app/Navigator.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbol.h"
#include "design/MenuText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QToolButton>

#include <utility>

using EditorViewSupport::keyText;
using EditorViewSupport::symbol;
using EditorViewSupport::translated;

namespace {

// A menu's style that draws one item, the destructive one, in the danger colour.
class DestructiveMenuStyle : public QProxyStyle
{
public:
    // Passing the application style's name makes the proxy create its own base style. Handing over
    // the application's style object instead would give the proxy ownership of it.
    DestructiveMenuStyle(QAction *destructive, QObject *owner)
        : QProxyStyle(QApplication::style()->name())
        , m_destructive(destructive)
    {
        // A widget does not take ownership of the style set on it, so the owner, here the menu, is
        // made the parent and deletes it.
        setParent(owner);
    }

    // Recolours one item by changing the palette it is drawn with and leaves the drawing itself to
    // the base style, so shape, hover and spacing stay those of the platform.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The cast gives null when the option is not a menu item's, which is why the condition
        // below tests it before reading the text.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // The style option does not say which action it belongs to, so the item is recognised by
        // its text. A menu puts the shortcut after a tab: "Delete\tDel" is compared as "Delete". A
        // disabled item falls through and keeps the ordinary greyed look.
        if (element == CE_MenuItem && item && m_destructive && m_destructive->isEnabled()
            && item->text.section(QLatin1Char('\t'), 0, 0) == m_destructive->text()) {
            // The option passed in is const and belongs to the caller, so the colour is set on a
            // copy.
            QStyleOptionMenuItem danger = *item;
            const QColor colour = BrevaneColor::danger().current();
            // Styles differ in which of these roles they use for a menu item's text, so all three
            // are set.
            for (QPalette::ColorRole role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
                danger.palette.setColor(role, colour);
            QProxyStyle::drawControl(element, &danger, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // Becomes null when the action is deleted, so a paint that comes later skips the comparison
    // instead of touching a dead object.
    QPointer<QAction> m_destructive;
};

} // namespace

// The order of the calls below is the order of the buttons. Enabled flags and most tooltips are
// left to refresh(), and the speaker menu starts empty until refreshSpeakerMenu() fills it.
TranscriptEditorToolbar::TranscriptEditorToolbar(TranscriptEditorState &state, Navigator *window,
                                                 QWidget *shortcutScope)
    : QToolBar(shortcutScope)
    , m_state(state)
    , m_window(window)
    , m_shortcutScope(shortcutScope)
{
    setObjectName(QStringLiteral("editorToolbar"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    const auto add = [this](const QString &name, const QString &title, const QString &symbolName) {
        return addCommand(name, title, symbolName);
    };
    QAction *play = add(QStringLiteral("play"), translated("Play"), QStringLiteral("play.fill"));
    connect(play, &QAction::triggered, this, &TranscriptEditorToolbar::playbackToggleRequested);
    QAction *follow = add(QStringLiteral("followPlayback"), translated("Follow Playback"), QStringLiteral("waveform"));
    follow->setCheckable(true);
    // The signal also fires when refresh() changes the check mark. That is harmless to the state,
    // because refresh() sets the value the state already holds and so hands the same value back.
    connect(follow, &QAction::toggled, &m_state, &TranscriptEditorState::setFollowPlayback);
    QAction *shortcuts = add(QStringLiteral("shortcuts"), translated("Shortcuts"), QStringLiteral("keyboard"));
    shortcuts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    shortcuts->setToolTip(translated("Show transcript shortcuts (%1)").arg(keyText(shortcuts->shortcut())));
    connect(shortcuts, &QAction::triggered, this, [this] {
        auto *sheet = new TranscriptShortcutReferenceSheet(m_shortcutScope);
        // Each trigger creates a new sheet; deleting it on close keeps closed sheets from piling
        // up for as long as the window lives.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });

    m_speakerMenu = new QMenu(this);
    QAction *filter
        = add(QStringLiteral("speakerFilter"), translated("Filter by Speaker"), QStringLiteral("person.crop.circle"));
    // The toolbar makes the button for an action when it is added, so widgetForAction() can find
    // it here. Instant popup opens the menu on a plain press, as the action has no command of its
    // own.
    filter->setMenu(m_speakerMenu);
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(filter)))
        button->setPopupMode(QToolButton::InstantPopup);

    addSeparator();
    QAction *find = add(QStringLiteral("find"), translated("Find"), QStringLiteral("magnifyingglass"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setToolTip(translated("Search the transcript (%1)").arg(keyText(find->shortcut())));
    connect(find, &QAction::triggered, this, &TranscriptEditorToolbar::findRequested);
    QAction *quickCode = add(QStringLiteral("quickCode"), translated("Quick Code"), QStringLiteral("tag"));
    quickCode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(quickCode, &QAction::triggered, this, [this] { m_state.setShowingQuickCode(true); });

    addSeparator();
    QAction *undo = add(QStringLiteral("undo"), translated("Undo"), QStringLiteral("arrow.uturn.backward"));
    undo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Z) });
    connect(undo, &QAction::triggered, &m_state, &TranscriptEditorState::performUndo);
    QAction *redo = add(QStringLiteral("redo"), translated("Redo"), QStringLiteral("arrow.uturn.forward"));
    // Both common redo keys are accepted. keyText() is not used for their help; the tooltip names
    // the step instead, in refresh().
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    connect(redo, &QAction::triggered, &m_state, &TranscriptEditorState::performRedo);

    addSeparator();
    auto *spinner = new BrevaneSpinner(12, this);
    spinner->setObjectName(QStringLiteral("suggestAllSpinner"));
    // Keeps the action that addWidget() returns, because a widget inside a toolbar is shown and
    // hidden through that action and not through the widget's own visibility.
    m_suggestAllSpinner = addWidget(spinner);
    m_suggestAllSpinner->setVisible(false);
    QAction *suggestAll
        = add(QStringLiteral("suggestAll"), translated("Suggest All"), QStringLiteral("sparkles.rectangle.stack"));
    // Hidden until setSuggestions() supplies something to run.
    suggestAll->setVisible(false);
    connect(suggestAll, &QAction::triggered, this, &TranscriptEditorToolbar::toggleSuggestAll);

    addSeparator();
    auto *exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("exportMenu"));
    const std::pair<QString, ExportFormat> formats[] = {
        { translated("Plain Text (.txt)"), ExportFormat::plainText },
        { translated("SubRip Subtitles (.srt)"), ExportFormat::subRip },
        { translated("WebVTT (.vtt)"), ExportFormat::webVtt },
    };
    // The format is captured with an initialiser because C++17 does not let a lambda capture a
    // structured binding by its bare name. Each item keeps its own copy after the loop ends.
    for (const auto &[title, format] : formats)
        connect(exportMenu->addAction(title), &QAction::triggered, this,
                [this, format = format] { emit textExportRequested(format); });
    connect(exportMenu->addAction(translated("Word Document (.docx)")), &QAction::triggered, this,
            &TranscriptEditorToolbar::docxExportRequested);
    QAction *exporting = add(QStringLiteral("export"), translated("Export"), QStringLiteral("square.and.arrow.up"));
    exporting->setMenu(exportMenu);
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(exporting)))
        button->setPopupMode(QToolButton::InstantPopup);

    QMenu *recordingMenu = buildRecordingMenu();
    // These names must already have been added, since command() returns null for an unknown one.
    // Recording Actions is created further down and gets the same icon-only style there.
    for (const char *compact : { "shortcuts", "find", "undo", "redo", "followPlayback" }) {
        if (auto *button = qobject_cast<QToolButton *>(widgetForAction(command(QString::fromLatin1(compact)))))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    QAction *recordingActions
        = add(QStringLiteral("recordingActions"), translated("Recording Actions"), QStringLiteral("ellipsis.circle"));
    recordingActions->setToolTip(translated("Rename, re-transcribe, or delete this recording"));
    recordingActions->setMenu(recordingMenu);
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(recordingActions)))
        button->setPopupMode(QToolButton::InstantPopup);

    // The menu's symbol says "more"; its help names what is in it. The narrow window keeps more room this way.
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(recordingActions)))
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // A toolbar's buttons take no focus of their own; here every command is reached with Tab as well (the
    // overflow button too, when a narrow window sends commands into it), and the one that has the focus wears
    // the accent ring.
    for (QToolButton *button : findChildren<QToolButton *>())
        button->setFocusPolicy(Qt::TabFocus);
    setStyleSheet(QStringLiteral("QToolBar { border: none; background: transparent; }"
                                 "QToolButton:focus { border: 2px solid %1; border-radius: 5px; }")
                      .arg(BrevaneColor::accent().current().name()));
}

// Needs to run once per toolbar. The items that act on the whole recording go through the window
// and do nothing when there is none; combining lines goes to the state's structure and needs no
// window.
QMenu *TranscriptEditorToolbar::buildRecordingMenu()
{
    auto *recordingMenu = new QMenu(this);
    recordingMenu->setObjectName(QStringLiteral("recordingActionsMenu"));
    connect(recordingMenu->addAction(symbol(QStringLiteral("pencil")), translated("Rename Recording\u2026")),
            &QAction::triggered, this, [this] {
                // The recording is read at the click, not captured when the menu is built, so a
                // rename made in between is passed on.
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
    // Whether lines can be combined is asked each time the menu opens, so refresh() does not have
    // to keep this item up to date.
    connect(recordingMenu, &QMenu::aboutToShow, this,
            [this, combine] { combine->setEnabled(m_state.structure().canCombineIntoSpeakerTurns()); });
    return recordingMenu;
}

// Creates a command and registers it twice: with the toolbar, which gives it a button, and with
// the scope widget, which gives its shortcut a wider reach.
QAction *TranscriptEditorToolbar::addCommand(const QString &name, const QString &title, const QString &symbolName)
{
    auto *action = new QAction(symbol(symbolName), title, this);
    action->setObjectName(name);
    // With this context a shortcut works while the focus is in a widget the action was added to,
    // or in that widget's children. Without adding it to the scope below, the keys would work only
    // from the toolbar itself.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_shortcutScope->addAction(action);
    addAction(action);
    return action;
}

// Searches all descendants, menu items included, so object names must stay unique within the
// toolbar. The callers use the result without a null check: renaming a command in the constructor
// means changing each lookup too.
QAction *TranscriptEditorToolbar::command(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// Null takes the button away. This sets visibility alone; the label, spinner and enabled flag
// follow with refreshSuggestAll().
void TranscriptEditorToolbar::setSuggestions(SuggestionState *suggestions)
{
    m_suggestions = suggestions;
    command(QStringLiteral("suggestAll"))->setVisible(suggestions != nullptr);
}

void TranscriptEditorToolbar::toggleSuggestAll()
{
    if (!m_suggestions)
        return;
    // While a run goes the same button cancels it: the line being asked finishes, nothing further is asked.
    if (m_suggestions->batchState().running)
        m_suggestions->cancelBatch();
    else
        m_suggestions->runBatchSuggestions();
}

// The label names what a press will do, not what is happening: true shows "Pause". Enabling and
// the tooltip belong to refresh().
void TranscriptEditorToolbar::setPlaying(bool playing)
{
    QAction *play = command(QStringLiteral("play"));
    play->setText(playing ? translated("Pause") : translated("Play"));
    play->setIcon(symbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
}

void TranscriptEditorToolbar::refreshSuggestAll()
{
    QAction *suggestAll = command(QStringLiteral("suggestAll"));
    // Without suggestions the button is already hidden by setSuggestions(), so just the spinner is
    // left to put away.
    if (!m_suggestions) {
        m_suggestAllSpinner->setVisible(false);
        return;
    }
    const BatchSuggestState &batch = m_suggestions->batchState();
    m_suggestAllSpinner->setVisible(batch.running);
    // The running label is the small semibold progress line, so the toolbar keeps its other items in view.
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(suggestAll)))
        button->setFont(batch.running ? BrevaneFont::system(11, QFont::DemiBold) : font());
    if (batch.running) {
        // With 3 of 12 done this reads "Suggesting 3/12 — Cancel".
        suggestAll->setText(translated("Suggesting %1/%2 \u2014 Cancel").arg(batch.completed).arg(batch.total));
        // The spinner beside the button stands in for the icon during a run.
        suggestAll->setIcon({});
        // Stays on during a run whatever the codebook holds, because the button is now the way to
        // cancel.
        suggestAll->setEnabled(true);
    } else {
        suggestAll->setText(translated("Suggest All"));
        suggestAll->setIcon(symbol(BrevaneSymbol::exists(QStringLiteral("sparkles.rectangle.stack"))
                                       ? QStringLiteral("sparkles.rectangle.stack")
                                       : QStringLiteral("sparkles")));
        // A run needs at least one code to suggest and at least one line that uncodedSegments()
        // returns.
        suggestAll->setEnabled(!m_state.codebook().isEmpty() && !m_suggestions->uncodedSegments().isEmpty());
    }
    suggestAll->setToolTip(m_suggestions->batchHelpText());
}

// Rebuilds the menu from the current speakers and checks the item for the filter in force. The
// group is exclusive by default, so checking one item unchecks the others.
void TranscriptEditorToolbar::refreshSpeakerMenu()
{
    m_speakerMenu->clear();
    // clear() takes the actions but not their radio group.
    qDeleteAll(m_speakerMenu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(m_speakerMenu);
    QAction *all = m_speakerMenu->addAction(translated("All Speakers"));
    all->setCheckable(true);
    all->setChecked(!m_state.speakerFilter());
    group->addAction(all);
    // The state treats choosing the chosen speaker again as showing everyone, so this passes the
    // current filter back: with A filtered, choosing A clears it. With no filter set there is
    // nothing to clear and the call is skipped.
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
        // Copied because the loop's speaker belongs to a temporary list that is gone by the time
        // the item is clicked.
        const QUuid id = speaker.id;
        // Lets markSpeakerFilter() match items to the filter. "All Speakers" carries no data,
        // which reads back as the null id, the same value used there for no filter.
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] {
            m_state.chooseSpeakerFilter(id);
            markSpeakerFilter();
        });
    }
}

void TranscriptEditorToolbar::markSpeakerFilter()
{
    // The click checked its item before the state answered; a filter change the state refused (the open line's
    // text could not be saved) must not leave the menu naming a filter that is not in force.
    const QUuid shown = m_state.speakerFilter().value_or(QUuid());
    for (QAction *item : m_speakerMenu->actions()) {
        // The separator also reads as the null id, so the checkable test keeps it out. Clicking
        // speaker A while A is filtered clears the filter, and this moves the mark to "All
        // Speakers". setChecked() does not emit triggered, so the filter is not chosen again.
        if (item->isCheckable() && item->data().toUuid() == shown)
            item->setChecked(true);
    }
}

// Brings the commands in line with the state. Suggest All and the speaker menu's items have their
// own refresh methods and are not touched here.
void TranscriptEditorToolbar::refresh()
{
    const bool media = m_state.hasMedia();
    QAction *play = command(QStringLiteral("play"));
    // A file that is there but cannot be heard keeps Play off, with the reason, whenever the toolbar is redrawn.
    play->setEnabled(media && !m_playbackUnavailableReason);
    // A missing file takes precedence over the playback reason. When neither applies the tooltip
    // is empty, and Qt then shows the action's text.
    play->setToolTip(!media ? translated("This is a sample project \u2014 there's no audio file to play.")
                            : m_playbackUnavailableReason.value_or(QString()));
    QAction *follow = command(QStringLiteral("followPlayback"));
    follow->setEnabled(media);
    follow->setChecked(m_state.followPlayback());
    follow->setToolTip(
        !media ? translated("This is a sample project \u2014 there's no audio to follow.")
            : m_state.followPlayback()
            ? translated("Following playback \u2014 the transcript scrolls to and highlights the playing "
                         "segment.")
            : translated("Not following playback \u2014 turn on to auto-scroll to the playing segment."));

    QAction *filter = command(QStringLiteral("speakerFilter"));
    filter->setIcon(symbol(m_state.speakerFilter() ? QStringLiteral("person.crop.circle.badge.checkmark")
                                                   : QStringLiteral("person.crop.circle")));
    filter->setEnabled(!m_state.speakerLookup().isEmpty());
    filter->setToolTip(m_state.speakerLookup().isEmpty()
                           ? translated("This recording has no identified speakers to filter by.")
                           : translated("Show only one speaker's segments, or All Speakers."));

    // Tests all lines, not the visible ones, so a speaker filter does not switch Find off.
    command(QStringLiteral("find"))->setEnabled(!m_state.segments().isEmpty());
    QAction *quickCode = command(QStringLiteral("quickCode"));
    // Needs both a code to offer and a focused line. A disabled action also ignores its shortcut,
    // so this governs Ctrl+K as well as the button.
    quickCode->setEnabled(!m_state.codebook().isEmpty() && m_state.selection().focus.has_value());
    quickCode->setToolTip(
        m_state.selection().focus
            ? translated("Find or create a code for the selected lines (C or %1)").arg(keyText(quickCode->shortcut()))
            : translated("Select a transcript line (Shift-click for a passage), then press C or %1 "
                         "to code it.")
                  .arg(keyText(quickCode->shortcut())));
    QAction *undo = command(QStringLiteral("undo"));
    // canUndo() is also false while a text input or modal is active. With the action off, its
    // shortcut does not claim Ctrl+Z from the field being typed in.
    undo->setEnabled(m_state.canUndo());
    // The name is absent when there is no step to undo. It is read separately from canUndo(), so
    // the tooltip can still name the waiting step while the button is off.
    const std::optional<QString> undoName = m_state.undoManager().undoActionName();
    undo->setToolTip(undoName ? translated("Undo %1").arg(*undoName) : translated("Nothing to undo"));
    QAction *redo = command(QStringLiteral("redo"));
    redo->setEnabled(m_state.canRedo());
    const std::optional<QString> redoName = m_state.undoManager().redoActionName();
    redo->setToolTip(redoName ? translated("Redo %1").arg(*redoName) : translated("Nothing to redo"));
    // Disabling the action disables its menu button too, so no export can be started for a
    // transcript without lines.
    command(QStringLiteral("export"))->setEnabled(!m_state.segments().isEmpty());
}
