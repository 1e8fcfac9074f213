/*
 * Draws the column from ProjectViewState and sends clicks back to it. The tree is thrown away and
 * filled again on recordingsChanged and statusOverridesChanged, and a refill ends by selecting the
 * row that matches the state's selection. Rows carry their destination as item data: itemFor reads
 * it to find a row, selectionChangedInList reads it to turn a click into a setSelection call.
 * While the code itself changes the tree, m_isUpdatingSelection is true, so the signals this
 * causes are not taken for the user's choice.
 */
#include "ProjectSidebarView.h"

#include "AppState.h"
#include "ProjectViewState.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbol.h"
#include "design/BrevaneText.h"
#include "design/RecordingStatusPill.h"

#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the row's kind as an int. Section headers and the "No recordings yet" row leave it unset,
// and that null is how the loops below tell them from rows that lead somewhere.
constexpr int destinationRole = Qt::UserRole;
// Holds the recording's id as text without braces, which QUuid's string constructor accepts; set
// on recording rows only.
constexpr int recordingRole = Qt::UserRole + 1;

// A recording in the sidebar: its name, and under it the status pill while there is something to say.
class RecordingSidebarRow : public QWidget
{
public:
    RecordingSidebarRow(const Recording &recording, const std::optional<RecordingStatusPill::Override> &override,
                        QWidget *parent)
        : QWidget(parent)
    {
        // Lets mouse events pass to the tree underneath, which does the selecting and asks for the
        // context menu.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 2, 0, 2);
        stack->setSpacing(3);
        auto *name = new BrevaneText(recording.displayName, BrevaneFont::system(13, QFont::Medium), BrevaneColor::ink(), this);
        name->setElideMode(Qt::ElideRight);
        name->setObjectName(QStringLiteral("recordingName"));
        stack->addWidget(name);
        // A transcribed recording without an override shows its name alone. The override counts
        // first: a transcribed recording that is being run again still gets a pill, with the run's
        // progress.
        if (override || recording.status != RecordingStatus::transcribed) {
            auto *pill = new RecordingStatusPill(recording.status, override, this);
            stack->addWidget(pill, 0, Qt::AlignLeft);
        }
    }
};

QIcon symbolIcon(const QString &name)
{
    QIcon icon;
    // The pixmap is painted in the accent colour of this moment, so a later change of colour
    // reaches the rows only when rebuild makes them again.
    icon.addPixmap(BrevaneSymbol::pixmap(name, 16, BrevaneColor::accent().current(), 2.0));
    return icon;
}

// The title is set even for buttons that end up showing only their symbol, because the constructor
// copies their accessible name from it.
QToolButton *toolButton(const QString &title, const QString &symbol, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(QIcon(BrevaneSymbol::pixmap(symbol, 14, BrevaneColor::ink().current(), 2.0)));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The toolbar and the list are made first, then the signals are connected and the first rebuild
// runs, since each slot works on m_list. The state is held by reference and has to outlive the
// view.
ProjectSidebarView::ProjectSidebarView(ProjectViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setMinimumWidth(230);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(14, 14));
    // Only words the tip; the button does not bind these keys. NativeText spells them the
    // platform's way, for example Ctrl+Shift+W.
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
    m_renameProjectButton = toolButton(tr("Rename Project\u2026"), QStringLiteral("pencil"), tr("Rename this project"), toolbar);
    connect(m_renameProjectButton, &QToolButton::clicked, this, [this] { m_state.beginProjectRename(); });
    m_renameProjectButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_renameProjectButton->setAccessibleName(m_renameProjectButton->text());
    toolbar->addWidget(m_renameProjectButton);
    layout->addWidget(toolbar);

    m_list = new QTreeWidget(this);
    m_list->setHeaderHidden(true);
    // Takes the expand arrows away from the section headers; rebuild opens the sections itself.
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(8);
    m_list->setIconSize(QSize(16, 16));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the list emit customContextMenuRequested instead of opening a menu of its own.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &ProjectSidebarView::selectionChangedInList);
    // The position is in viewport coordinates, which is why itemAt takes it as it is and the
    // viewport maps it to the screen. Rows without a recording id get no menu. popup returns at
    // once, so the menu has to live on in m_contextMenu after this lambda ends.
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QTreeWidgetItem *item = m_list->itemAt(position);
        if (!item || item->data(0, recordingRole).isNull())
            return;
        if (QMenu *menu = contextMenuFor(QUuid(item->data(0, recordingRole).toString())))
            menu->popup(m_list->viewport()->mapToGlobal(position));
    });
    connect(&m_state, &ProjectViewState::recordingsChanged, this, &ProjectSidebarView::rebuild);
    // A row decides on its pill when it is constructed, so a changed override needs a new row and
    // not just a repaint.
    connect(&m_state, &ProjectViewState::statusOverridesChanged, this, &ProjectSidebarView::rebuild);
    connect(&m_state, &ProjectViewState::selectionChanged, this, &ProjectSidebarView::showSelection);
    rebuild();
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later without a symbol.
QString ProjectSidebarView::symbolFor(ProjectSidebarItem::Kind kind)
{
    using Kind = ProjectSidebarItem::Kind;
    switch (kind) {
    case Kind::researchHome:
        return QStringLiteral("rectangle.3.group.bubble.left");
    case Kind::recording:
        // Recording rows are drawn by RecordingSidebarRow and have no symbol.
        return {};
    case Kind::codebook:
        return QStringLiteral("tag");
    case Kind::browseByCode:
        return QStringLiteral("text.magnifyingglass");
    case Kind::semanticSearch:
        return QStringLiteral("sparkle.magnifyingglass");
    case Kind::researchMemos:
        return QStringLiteral("square.and.pencil");
    case Kind::researchQuestions:
        return QStringLiteral("questionmark.circle");
    case Kind::findings:
        return QStringLiteral("text.quote");
    case Kind::caseComparison:
        return QStringLiteral("square.grid.2x2");
    case Kind::interviewProfiles:
        return QStringLiteral("person.text.rectangle");
    case Kind::exports:
        return QStringLiteral("square.and.arrow.up.on.square");
    case Kind::privacyDashboard:
        return QStringLiteral("lock.shield");
    }
    return {};
}

// Two rows are worded here; the others take the title of their entry in screens(). A kind that is
// not listed there gets an empty title.
QString ProjectSidebarView::rowTitle(ProjectSidebarItem::Kind kind)
{
    if (kind == ProjectSidebarItem::Kind::exports)
        return tr("Reports & Exports");
    if (kind == ProjectSidebarItem::Kind::privacyDashboard)
        return tr("Privacy & Data");
    for (const ProjectSidebarItem &item : ProjectSidebarItem::screens()) {
        if (item.kind() == kind)
            return item.screenTitle();
    }
    return {};
}

QTreeWidgetItem *ProjectSidebarView::addSection(const QString &title)
{
    auto *section = new QTreeWidgetItem(m_list);
    // Enabled but not selectable: a click on a header changes neither the list's selection nor the
    // state's.
    section->setFlags(Qt::ItemIsEnabled);
    // The eyebrow widget draws the title and the item has no text of its own, so the title is
    // stored here for screen readers and for sectionTitles.
    section->setData(0, Qt::AccessibleTextRole, title);
    auto *eyebrow = new BrevaneEyebrow(title, m_list);
    eyebrow->setContentsMargins(4, 10, 0, 2);
    m_list->setItemWidget(section, 0, eyebrow);
    section->setExpanded(true);
    return section;
}

void ProjectSidebarView::addDestination(QTreeWidgetItem *section, const ProjectSidebarItem &destination)
{
    auto *item = new QTreeWidgetItem(section);
    item->setText(0, rowTitle(destination.kind()));
    item->setIcon(0, symbolIcon(symbolFor(destination.kind())));
    // No recording id is stored beside the kind, so itemFor matches such a row by kind alone and a
    // right click on it opens nothing.
    item->setData(0, destinationRole, int(destination.kind()));
}

void ProjectSidebarView::rebuild()
{
    // The guard puts back the value it found. showSelection, called at the end, sets its own guard
    // and restores true, not false; only when rebuild returns does the flag drop to false again.
    const QScopedValueRollback guard(m_isUpdatingSelection, true);
    m_list->clear();

    addDestination(addSection(tr("Workspace")), ProjectSidebarItem::researchHome());

    QTreeWidgetItem *recordingsSection = addSection(tr("Recordings"));
    for (const Recording &recording : m_state.recordings()) {
        auto *item = new QTreeWidgetItem(recordingsSection);
        item->setData(0, destinationRole, int(ProjectSidebarItem::Kind::recording));
        item->setData(0, recordingRole, recording.id.toString(QUuid::WithoutBraces));
        item->setData(0, Qt::AccessibleTextRole, recording.displayName);
        auto *row = new RecordingSidebarRow(recording, m_state.statusOverride(recording), m_list);
        // Taken from the finished row, so a row with a pill asks for more height than one with
        // just a name.
        item->setSizeHint(0, row->sizeHint());
        m_list->setItemWidget(item, 0, row);
    }
    if (m_state.recordings().isEmpty()) {
        auto *empty = new QTreeWidgetItem(recordingsSection);
        // Without flags the line can be neither selected nor used; it is a notice and not a
        // destination.
        empty->setFlags(Qt::NoItemFlags);
        empty->setText(0, tr("No recordings yet"));
        empty->setFont(0, BrevaneFont::system(12));
        empty->setForeground(0, BrevaneColor::inkFaint().current());
    }

    // Research Home and these eight follow the menu's numbered sections, so Ctrl+1 to Ctrl+9 match the rows.
    QTreeWidgetItem *analysis = addSection(tr("Analysis"));
    for (const ProjectSidebarItem &destination :
         {ProjectSidebarItem::codebook(), ProjectSidebarItem::browseByCode(), ProjectSidebarItem::semanticSearch(),
          ProjectSidebarItem::researchMemos(), ProjectSidebarItem::researchQuestions(), ProjectSidebarItem::findings(),
          ProjectSidebarItem::caseComparison(), ProjectSidebarItem::interviewProfiles()})
        addDestination(analysis, destination);

    QTreeWidgetItem *reports = addSection(tr("Reports & Privacy"));
    addDestination(reports, ProjectSidebarItem::exports());
    addDestination(reports, ProjectSidebarItem::privacyDashboard());

    // Runs once the rows are in: the items are new and remember nothing of what was open before.
    m_list->expandAll();
    // The new items start unselected, so the state's selection has to be applied to them again.
    showSelection();
}

// Goes through the rows under each header. Recordings share one kind, so their id decides too:
// looking for B in a list of A and B, row A passes the kind test, fails on the id, and the loop
// moves on to B.
QTreeWidgetItem *ProjectSidebarView::itemFor(const ProjectSidebarItem &destination) const
{
    for (int section = 0; section < m_list->topLevelItemCount(); ++section) {
        QTreeWidgetItem *header = m_list->topLevelItem(section);
        for (int row = 0; row < header->childCount(); ++row) {
            QTreeWidgetItem *item = header->child(row);
            // Has to come before toInt, which turns an unset value into 0 and would make the row
            // look like the kind with that number.
            if (item->data(0, destinationRole).isNull())
                continue;
            const auto kind = ProjectSidebarItem::Kind(item->data(0, destinationRole).toInt());
            if (kind != destination.kind())
                continue;
            if (kind != ProjectSidebarItem::Kind::recording
                || QUuid(item->data(0, recordingRole).toString()) == destination.recordingId())
                return item;
        }
    }
    return nullptr;
}

void ProjectSidebarView::showSelection()
{
    const QScopedValueRollback guard(m_isUpdatingSelection, true);
    // Stays null when nothing is selected or no row shows the destination; the list is then left
    // with no row selected.
    QTreeWidgetItem *selected = m_state.selection() ? itemFor(*m_state.selection()) : nullptr;
    m_list->clearSelection();
    if (selected) {
        selected->setSelected(true);
        // Moves the current row along with the highlight, so the arrow keys continue from the row
        // shown.
        m_list->setCurrentItem(selected);
    }
}

void ProjectSidebarView::selectionChangedInList()
{
    if (m_isUpdatingSelection)
        return;
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // An emptied selection is not passed on: the state keeps its destination.
    if (selected.isEmpty() || selected.first()->data(0, destinationRole).isNull())
        return;
    QTreeWidgetItem *item = selected.first();
    const auto kind = ProjectSidebarItem::Kind(item->data(0, destinationRole).toInt());
    if (kind == ProjectSidebarItem::Kind::recording) {
        // setSelection emits selectionChanged, so showSelection runs before this call returns; its
        // guard keeps that from coming back here.
        m_state.setSelection(ProjectSidebarItem::recording(QUuid(item->data(0, recordingRole).toString())));
        return;
    }
    for (const ProjectSidebarItem &destination : ProjectSidebarItem::screens()) {
        if (destination.kind() == kind)
            m_state.setSelection(destination);
    }
}

// Returns nullptr for an id the state no longer knows. The menu belongs to the view and is valid
// until the next call that builds one; the caller must not delete it.
QMenu *ProjectSidebarView::contextMenuFor(const QUuid &recordingId)
{
    const std::optional<Recording> recording = m_state.recording(recordingId);
    if (!recording)
        return nullptr;
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new QMenu(this);
    // Neither is offered while a run of this recording is in flight; an interrupted one may be changed.
    const bool isRunning = m_state.activeProgress().contains(recordingId);
    QAction *rename = m_contextMenu->addAction(tr("Rename\u2026"));
    rename->setEnabled(!isRunning);
    // Captures a copy of the recording from when the menu was built, so the action still works if
    // the list is reloaded while the menu is open.
    connect(rename, &QAction::triggered, this, [this, recording] { m_state.beginRecordingRename(*recording); });
    QAction *remove = m_contextMenu->addAction(tr("Delete\u2026"));
    remove->setEnabled(!isRunning);
    connect(remove, &QAction::triggered, this, [this, recording] { m_state.requestRecordingDeletion(*recording); });
    return m_contextMenu;
}

QStringList ProjectSidebarView::sectionTitles() const
{
    QStringList titles;
    for (int section = 0; section < m_list->topLevelItemCount(); ++section)
        titles.append(m_list->topLevelItem(section)->data(0, Qt::AccessibleTextRole).toString());
    return titles;
}
