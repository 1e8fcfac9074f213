#include "MainWindow.h"

#include "AboutView.h"
#include "AppState.h"
#include "ProjectCommands.h"
#include "ProjectOpenPanel.h"
#include "ProjectSavePanel.h"
#include "ProjectView.h"
#include "RootView.h"
#include "SingleInstance.h"
#include "help/BetaCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace {

// The window manager's title bar and borders: they come on top of the window's inside, which is what a window's
// size sets, so a window as tall as the screen would put its bottom edge (the export strip) below it.
constexpr QMargins windowFrame(8, 40, 8, 8);

// A window restored where it was left may not fit the screen it opens on now (a smaller screen, or a screen that
// is gone): it keeps its size where that fits, is made as large as the screen allows where not, and is moved
// inside the screen. A window that fits is left where it was; a maximized or full-screen one is the window
// manager's to fit.
void fitRestoredWindow(QWidget &window)
{
    const QRect restored = window.geometry();
    const QScreen *screen = QGuiApplication::screenAt(restored.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || window.isMaximized() || window.isFullScreen())
        return;
    const QRect inside = screen->availableGeometry().marginsRemoved(windowFrame);
    const QSize size = restored.size().boundedTo(inside.size());
    const QPoint corner(std::clamp(restored.x(), inside.left(), inside.right() + 1 - size.width()),
                        std::clamp(restored.y(), inside.top(), inside.bottom() + 1 - size.height()));
    if (QRect(corner, size) != restored)
        window.setGeometry(QRect(corner, size));
}

} // namespace

MainWindow::MainWindow(AppState &appState, QWidget *parent)
    : QMainWindow(parent)
    , m_appState(appState)
{
    setWindowTitle(tr("Quillet"));
    // Where the researcher left the window last time, as Linux desktop applications do; the default size the
    // first time, within the screen it opens on (a small laptop screen gets a window that fits it).
    if (restoreGeometry(m_appState.settings().value(QStringLiteral("window/geometry")).toByteArray())) {
        fitRestoredWindow(*this);
    } else {
        QSize size(1180, 760);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().marginsRemoved(windowFrame).size());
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
    m_appState.setWindow(this);
    // However a dialog goes (a button, Escape, its window closed, deleted), its window hides.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    m_appState.setWindow(nullptr);
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    // The dialog up is what the researcher was answering: it comes on top, and the keyboard goes back into it rather
    // than to the window it blocks.
    if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog->window() != this) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void MainWindow::takeHandOversFrom(SingleInstance &instance)
{
    instance.setTaker([this](const QStringList &paths) { return m_appState.handOver(paths); });
    connect(this, &MainWindow::closed, &instance, &SingleInstance::stopListening);
}

bool MainWindow::isDialogUp() const
{
    // A dialog of a page that takes no input (another project is on its way) waits for nothing the researcher can
    // give; only one that takes input waits for an answer.
    const QWidget *dialog = QApplication::activeModalWidget();
    return dialog && dialog->isEnabled();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() && widget->isModal())
            checkDialogsLater();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::checkDialogsLater()
{
    if (std::exchange(m_dialogCheckQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dialogCheckQueued = false;
            if (!isDialogUp())
                m_appState.dialogsAnswered();
        },
        Qt::QueuedConnection);
}

void MainWindow::ask(ProjectLifecycle::Question question)
{
    if (ProjectView *view = m_rootView->projectView())
        view->ask(question);
    else
        m_appState.answer(question, true);
}

void MainWindow::withdraw(ProjectLifecycle::Question question)
{
    if (ProjectView *view = m_rootView->projectView())
        view->withdraw(question);
}

void MainWindow::quit()
{
    // Queued: the answer that confirms the quit comes from a dialog still finishing.
    QMetaObject::invokeMethod(this, &QMainWindow::close, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Quitting stores what editors still hold, and asks first what would be lost; a yes to every question closes
    // the window again (quit()), a Cancel keeps it.
    if (!m_appState.requestQuit()) {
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
