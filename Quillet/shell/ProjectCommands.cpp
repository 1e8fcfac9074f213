/*
 * Builds the File and View menus once, in the constructor, and turns each triggered action into a
 * call on the application's state, except Quit, which is passed on as a signal. Feedback comes the
 * other way: the state's change signals lead to the enabled flags being recomputed and the recent
 * list being rebuilt. Neither refresh keeps a copy of the state; both read it afresh, so they can
 * run at any time and in any order once the menus exist.
 */
#include "ProjectCommands.h"

#include "AppState.h"
#include "DestinationTable.h"
#include "design/MenuText.h"
#include "design/PlainToolTip.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

ProjectCommands::ProjectCommands(AppState &appState, QMenuBar *menuBar, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{
    QMenu *file = menuBar->addMenu(tr("&File"));
    m_newProject = file->addAction(tr("New Project\u2026"), this, [this] { m_appState.presentNewProjectPanel(); });
    m_newProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_openProject = file->addAction(tr("Open Project\u2026"), this, [this] { m_appState.presentOpenProjectPanel(); });
    m_openProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openRecent = file->addMenu(tr("Open Recent"));
    // Menus show no tooltips unless told: the path is what tells two packages of one name apart.
    m_openRecent->setToolTipsVisible(true);
    connect(m_openRecent, &QMenu::aboutToShow, this, &ProjectCommands::rebuildOpenRecent);
    file->addSeparator();
    // Triggering this only leaves a pending command with the state; no import runs inside the
    // menu's handler.
    m_importRecording = file->addAction(tr("Import Recording\u2026"), this,
                                        [this] { m_appState.setPendingCommand(ProjectCommand::importRecording()); });
    m_importRecording->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_exportReports = file->addAction(tr("Export Reports\u2026"), this, [this] {
        m_appState.setPendingCommand(ProjectCommand::show(ProjectSidebarItem::exports()));
    });
    m_exportReports->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    m_closeProject = file->addAction(tr("Close Project"), this, [this] { m_appState.closeProject(); });
    m_closeProject->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W));
    file->addSeparator();
    m_quit = file->addAction(tr("Quit"), this, [this] { emit quitRequested(); });
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // On macOS this role lets Qt move the item into the application menu; elsewhere it stays in
    // File.
    m_quit->setMenuRole(QAction::QuitRole);

    QMenu *view = menuBar->addMenu(tr("&View"));
    view->addSeparator();
    const QList<Section> rows = sections();
    for (qsizetype position = 0; position < rows.size(); ++position) {
        // Copied out of the row because the lambda captures it by value and outlives the local
        // list.
        const ProjectSidebarItem item = rows[position].item;
        QAction *action = view->addAction(rows[position].title, this,
                                          [this, item] { m_appState.setPendingCommand(ProjectCommand::show(item)); });
        action->setShortcut(DestinationTable::shortcut(item.kind()));
        m_sectionActions.append(action);
    }

    connect(&m_appState, &AppState::currentBundleChanged, this, &ProjectCommands::updateEnabledStates);
    connect(&m_appState, &AppState::openingChanged, this, &ProjectCommands::updateEnabledStates);
    connect(&m_appState, &AppState::recentProjectsChanged, this, &ProjectCommands::rebuildOpenRecent);
    // The signals report later changes only, so the first state is set by hand, after every action
    // and submenu used here has been created.
    updateEnabledStates();
    rebuildOpenRecent();
}

QList<ProjectCommands::Section> ProjectCommands::sections()
{
    QList<Section> rows;
    for (const DestinationTable::Destination &destination : DestinationTable::numbered())
        rows.append({ destination.title, destination.item });
    return rows;
}

void ProjectCommands::rebuildOpenRecent()
{
    // Deletes the entries the menu owns, so a pointer to one must not be kept across a rebuild.
    m_openRecent->clear();
    const QList<RecentProjects::Entry> entries = m_appState.visibleRecentProjects();
    for (const RecentProjects::Entry &entry : entries) {
        const QString path = entry.path;
        // Titled by the package's name; two packages of one name tell apart by their folders, in the tooltip.
        QAction *action = m_openRecent->addAction(menuText(AppState::packageName(path)), this,
                                                  [this, path] { m_appState.openProject(path); });
        action->setToolTip(plainToolTip(path));
        // The full path stays readable from the action, since its text shows only the package's
        // name.
        action->setData(path);
    }
    if (!entries.isEmpty())
        m_openRecent->addSeparator();
    QAction *clear = m_openRecent->addAction(tr("Clear Menu"), this, [this] { m_appState.clearRecentProjects(); });
    // With no entries the menu holds just this item, greyed and without a separator; with two it
    // holds four: both packages, the separator and this.
    clear->setEnabled(!entries.isEmpty());
}

void ProjectCommands::updateEnabledStates()
{
    // Another project can always be asked for, during an open too: it waits for the one under way, the newest
    // winning. What acts on the project shown waits while it takes no input (another project is on its way).
    const bool isOpen = m_appState.currentBundle().has_value() && m_appState.projectTakesInput();
    m_importRecording->setEnabled(isOpen);
    m_exportReports->setEnabled(isOpen);
    m_closeProject->setEnabled(isOpen);
    // The const view keeps the loop from detaching the shared list.
    for (QAction *action : std::as_const(m_sectionActions))
        action->setEnabled(isOpen);
}
