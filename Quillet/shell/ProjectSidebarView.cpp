/*
 * Shows the sidebar as a toolbar above a list and ties it to the project state in both directions.
 * A row picked in the list becomes a destination handed to the state; a changed selection in the
 * state, or a model reset, puts the highlight back, with a flag that stops this from echoing. The
 * list decides where keys and clicks may land and emits rename and menu requests, while the view
 * checks that the row is a recording before it calls the state. A timer turns the spinners while
 * the model has a running row.
 */
#include "ProjectSidebarView.h"

#include "AppState.h"
#include "DestinationTable.h"
#include "ProjectSidebarDelegate.h"
#include "ProjectSidebarModel.h"
#include "ProjectViewState.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneSymbol.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *toolButton(const QString &title, const QString &symbol, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button gets no icon here. The symbol's name is kept as a property so that
    // refreshToolbarSymbols() can draw it now and again after a palette change.
    button->setProperty("symbol", symbol);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

ProjectSidebarList::ProjectSidebarList(QWidget *parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Headers and recording rows can differ in height from destinations, so the view must ask for
    // each row's size.
    setUniformItemSizes(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hover tracking is what lets the delegate see the mouse-over state and draw its faint
    // background.
    viewport()->setAttribute(Qt::WA_Hover);
}

// Returns the first selectable row at or after `row` in the direction of `step`, or an invalid
// index when it runs off the list. From header row 0 with step 1 it gives row 1 if that is a
// destination. The step must not be 0, or a header would be tested forever.
QModelIndex ProjectSidebarList::selectableFrom(int row, int step) const
{
    if (!model())
        return {};
    for (; row >= 0 && row < model()->rowCount(); row += step) {
        const QModelIndex candidate = model()->index(row, 0);
        if (candidate.flags().testFlag(Qt::ItemIsSelectable))
            return candidate;
    }
    return {};
}

QModelIndex ProjectSidebarList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // With no current row this is -1, so Down starts looking at row 0, and Up has its own case
    // that starts at the last row.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int rows = model() ? model()->rowCount() : 0;
    // Counts rows of the delegate's common height: a viewport 280 high pages by 10. Taller rows
    // make this approximate, and the minimum of 1 keeps paging moving in a tiny window.
    const int page = std::max(1, viewport()->height() / 28);
    QModelIndex target;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = selectableFrom(current < 0 ? rows - 1 : current - 1, -1);
        break;
    case MoveDown:
    case MoveNext:
        target = selectableFrom(current + 1, 1);
        break;
    case MoveHome:
        target = selectableFrom(0, 1);
        break;
    case MoveEnd:
        target = selectableFrom(rows - 1, -1);
        break;
    case MovePageUp:
        // Paging jumps first and then searches back towards the starting row, so the search ends
        // there at the latest. From row 5 with a page of 10 the jump is held at 0, and if that is
        // a header the search goes down to row 1.
        target = selectableFrom(std::max(0, current - page), 1);
        break;
    case MovePageDown:
        target = selectableFrom(std::min(rows - 1, current + page), -1);
        break;
    default:
        return QListView::moveCursor(cursorAction, modifiers);
    }
    // At either end the cursor stays where it is rather than leaving the list's places.
    return target.isValid() ? target : currentIndex();
}

void ProjectSidebarList::keyPressEvent(QKeyEvent *event)
{
    // Sent for whatever row is current; the view ignores it for rows that are not idle recordings.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        emit renameRequested(currentIndex());
        return;
    }
    const bool menuKey
        = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && currentIndex().isValid()) {
        const QRect rect = visualRect(currentIndex());
        // The menu opens just inside the row's lower left corner, 24 pixels in and 4 up, so it
        // visibly belongs to that row.
        emit contextMenuRequested(currentIndex(), viewport()->mapToGlobal(rect.bottomLeft() + QPoint(24, -4)));
        return;
    }
    QListView::keyPressEvent(event);
}

void ProjectSidebarList::mousePressEvent(QMouseEvent *event)
{
    // Empty space and headers are not places: a click there leaves the highlight where the window has it.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !index.flags().testFlag(Qt::ItemIsSelectable)) {
        // Accepted without calling the base class, which would otherwise act on the selection;
        // accepting also keeps the press from going on to the parent widget.
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ProjectSidebarList::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu asked for by keyboard belongs to the current row, wherever the mouse pointer happens
    // to be.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (currentIndex().isValid())
            emit contextMenuRequested(
                currentIndex(), viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft() + QPoint(24, -4)));
        return;
    }
    // indexAt() expects viewport coordinates, so the global position is converted first.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (index.isValid())
        emit contextMenuRequested(index, event->globalPos());
}

ProjectSidebarView::ProjectSidebarView(ProjectViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_spinnerTimer(new QTimer(this))
{
    setMinimumWidth(230);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(14, 14));
    // Used for the wording of the tip; no shortcut is bound to the button here.
    const QString closeKeys = QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W).toString(QKeySequence::NativeText);
    m_closeButton = toolButton(tr("Close Project"), QStringLiteral("chevron.backward"),
                               tr("Close this project and return to the start screen (%1)").arg(closeKeys), toolbar);
    connect(m_closeButton, &QToolButton::clicked, this, [this] { m_state.appState().closeProject(); });
    toolbar->addWidget(m_closeButton);
    m_importButton = toolButton(tr("Import\u2026"), QStringLiteral("square.and.arrow.down"),
                                tr("Import an audio or video recording"), toolbar);
    connect(m_importButton, &QToolButton::clicked, this, [this] { m_state.requestImport(); });
    // The column is narrow: the two secondary items show their symbol and keep the title for tips and readers.
    m_importButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_importButton->setAccessibleName(m_importButton->text());
    toolbar->addWidget(m_importButton);
    m_renameProjectButton
        = toolButton(tr("Rename Project\u2026"), QStringLiteral("pencil"), tr("Rename this project"), toolbar);
    connect(m_renameProjectButton, &QToolButton::clicked, this, [this] { m_state.beginProjectRename(); });
    m_renameProjectButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_renameProjectButton->setAccessibleName(m_renameProjectButton->text());
    toolbar->addWidget(m_renameProjectButton);
    layout->addWidget(toolbar);
    // Has to follow the creation of all three buttons, since it goes through each pointer.
    refreshToolbarSymbols();

    m_model = new ProjectSidebarModel(m_state, this);
    m_list = new ProjectSidebarList(this);
    auto *delegate = new ProjectSidebarDelegate(m_list);
    // The list does not take ownership of a delegate set this way; the delegate lives as long as
    // the list because the list is its parent.
    m_list->setItemDelegate(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(tr("Project navigation"));
    layout->addWidget(m_list);

    // Connected after setModel(), because setting a model gives the list a new selection model and
    // a connection to an earlier one would be lost.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectSidebarView::selectionChangedInList);
    connect(m_list, &ProjectSidebarList::renameRequested, this, [this](const QModelIndex &index) {
        // F2 arrives for destinations too, and they are dropped here. A recording with a run in
        // progress is dropped as well, matching the disabled entry in the context menu.
        const std::optional<ProjectSidebarItem> destination = m_model->destination(index);
        if (!destination || !destination->isRecording()
            || m_state.activeProgress().contains(destination->recordingId()))
            return;
        if (const std::optional<Recording> recording = m_state.recording(destination->recordingId()))
            m_state.beginRecordingRename(*recording);
    });
    connect(m_list, &ProjectSidebarList::contextMenuRequested, this,
            [this](const QModelIndex &index, const QPoint &globalPosition) {
                const std::optional<ProjectSidebarItem> destination = m_model->destination(index);
                if (!destination || !destination->isRecording())
                    return;
                if (QMenu *menu = contextMenuFor(destination->recordingId()))
                    menu->popup(globalPosition);
            });
    // The model resets when recordings come or go: put the highlight back on the window's selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProjectSidebarView::showSelection);
    // A run that starts or ends usually changes one row without a reset, so both signals must
    // recheck the timer.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ProjectSidebarView::animateRunningRows);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ProjectSidebarView::animateRunningRows);
    connect(&m_state, &ProjectViewState::selectionChanged, this, &ProjectSidebarView::showSelection);

    // Each tick adds 30 degrees, so a full turn takes 12 ticks, or 960 milliseconds; at 330 the
    // next step wraps to 0.
    m_spinnerTimer->setInterval(80);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this, delegate] {
        static int angle = 0;
        angle = (angle + 30) % 360;
        delegate->setSpinnerAngle(angle);
        // The angle lives in the delegate, not in the model, so no dataChanged announces it and
        // the repaint must be asked for.
        m_list->viewport()->update();
    });
    // The connections above report later changes only; these two calls bring in the state as it is
    // now.
    showSelection();
    animateRunningRows();
}

void ProjectSidebarView::changeEvent(QEvent *event)
{
    // Symbols are drawn into images in the palette's colour of the moment: draw them again for the other
    // appearance.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        refreshToolbarSymbols();
        m_list->viewport()->update();
    }
    QWidget::changeEvent(event);
}

void ProjectSidebarView::refreshToolbarSymbols()
{
    for (QToolButton *button : { m_closeButton, m_importButton, m_renameProjectButton })
        button->setIcon(QIcon(
            BrevaneSymbol::pixmap(button->property("symbol").toString(), 14, BrevaneColor::ink().current(), 2.0)));
}

void ProjectSidebarView::animateRunningRows()
{
    if (m_model->hasRunningRow())
        m_spinnerTimer->start();
    else
        m_spinnerTimer->stop();
}

QModelIndex ProjectSidebarView::indexFor(const ProjectSidebarItem &destination) const
{
    return m_model->indexOf(destination);
}

void ProjectSidebarView::showSelection()
{
    // Without the flag, moving the highlight would come back through selectionChangedInList() and
    // set the state's selection again. The guard puts the earlier value back on leaving, so a
    // nested call does not lift the flag too soon.
    const QScopedValueRollback guard(m_isUpdatingSelection, true);
    // A selection that has no row gives an invalid index, handled like no selection at all.
    const QModelIndex selected = m_state.selection() ? indexFor(*m_state.selection()) : QModelIndex();
    if (selected.isValid()) {
        // Moves the keyboard's current row together with the highlight, so the arrow keys go on
        // from the place shown.
        m_list->selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(selected);
    } else {
        // Clears the highlight but leaves the current row alone.
        m_list->selectionModel()->clearSelection();
    }
}

void ProjectSidebarView::selectionChangedInList()
{
    if (m_isUpdatingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // A list left without a selection is not passed on, so the state keeps the one it has.
    if (selected.isEmpty())
        return;
    if (const std::optional<ProjectSidebarItem> destination = m_model->destination(selected.first()))
        m_state.setSelection(*destination);
}

// Builds a fresh menu for one recording, or returns null when the state no longer knows the id.
// The view owns the menu, and the caller must not hold on to it, since the next successful call
// disposes of it.
QMenu *ProjectSidebarView::contextMenuFor(const QUuid &recordingId)
{
    const std::optional<Recording> recording = m_state.recording(recordingId);
    if (!recording)
        return nullptr;
    // Deferred rather than immediate deletion, because the old menu may still be handling the
    // event that led here.
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new QMenu(this);
    // Neither is offered while a run of this recording is in flight; an interrupted one may be changed.
    const bool isRunning = m_state.activeProgress().contains(recordingId);
    QAction *rename = m_contextMenu->addAction(tr("Rename\u2026"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setEnabled(!isRunning);
    // The recording is captured by value, so the action works on a copy from the moment the menu
    // was built, even if the list is rebuilt while it is open.
    connect(rename, &QAction::triggered, this, [this, recording] { m_state.beginRecordingRename(*recording); });
    QAction *remove = m_contextMenu->addAction(tr("Delete\u2026"));
    remove->setEnabled(!isRunning);
    connect(remove, &QAction::triggered, this, [this, recording] { m_state.requestRecordingDeletion(*recording); });
    return m_contextMenu;
}

// Gives the headers in the order shown, as the model words them, before the delegate adapts them
// for display.
QStringList ProjectSidebarView::sectionTitles() const
{
    QStringList titles;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->rowKind(row) == ProjectSidebarModel::RowKind::section)
            titles.append(m_model->index(row).data().toString());
    }
    return titles;
}
