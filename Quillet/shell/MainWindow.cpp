#include "MainWindow.h"

#include "AboutView.h"
#include "AppState.h"
#include "ProjectCommands.h"
#include "ProjectOpenPanel.h"
#include "ProjectSavePanel.h"
#include "RootView.h"
#include "help/BetaCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTimer>

MainWindow::MainWindow(AppState &appState, QWidget *parent)
    : QMainWindow(parent)
    , m_appState(appState)
{
    setWindowTitle(tr("Quillet"));
    // Where the researcher left the window last time, as Linux desktop applications do; the default size the
    // first time, within the screen it opens on (a small laptop screen gets a window that fits it).
    if (!restoreGeometry(m_appState.settings().value(QStringLiteral("window/geometry")).toByteArray())) {
        QSize size(1180, 760);
        // The size set is the inside of the window: the window manager's title bar and borders come on top, so
        // a window as tall as the screen would put its bottom edge (the export strip) below it.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize() - QSize(16, 48));
        resize(size);
    }
    m_rootView = new RootView(m_appState, this);
    setCentralWidget(m_rootView);
    m_commands = new ProjectCommands(m_appState, menuBar(), this);
    connect(m_commands, &ProjectCommands::quitRequested, this, &QMainWindow::close);
    auto *help = new BetaCommands(menuBar(), this);
    connect(help, &BetaCommands::aboutRequested, this, [] { AboutView::showAbout(); });
    connect(&m_appState, &AppState::newProjectPanelRequested, this, &MainWindow::presentNewProjectPanel);
    connect(&m_appState, &AppState::openProjectPanelRequested, this, &MainWindow::presentOpenProjectPanel);
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::openHandedOver(const QStringList &paths)
{
    bringForward();
    const bool waiting = !m_waitingHandOver.isEmpty();
    m_waitingHandOver = paths;
    if (!waiting)
        openWaitingHandOver();
}

void MainWindow::openWaitingHandOver()
{
    if (QApplication::activeModalWidget()) {
        // Looked at again shortly: a dialog may be answered in many ways (a button, Escape, its window closed).
        QTimer::singleShot(250, this, &MainWindow::openWaitingHandOver);
        return;
    }
    m_appState.handleOpenRequest(std::exchange(m_waitingHandOver, {}));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Quitting saves what editors still hold while the project window can still show a failure.
    if (!m_appState.savePendingEdits()) {
        event->ignore();
        return;
    }
    m_appState.settings().setValue(QStringLiteral("window/geometry"), saveGeometry());
    event->accept();
    emit closed();
}

void MainWindow::presentNewProjectPanel()
{
    auto *panel = new ProjectSavePanel(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &ProjectSavePanel::packageChosen, &m_appState,
            [this](const QString &path) { m_appState.createProject(path); });
    panel->open();
}

void MainWindow::presentOpenProjectPanel()
{
    auto *panel = new ProjectOpenPanel(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &ProjectOpenPanel::packageChosen, &m_appState,
            [this](const QString &path) { m_appState.openProject(path); });
    panel->open();
}
