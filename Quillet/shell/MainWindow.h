#pragma once

#include <QMainWindow>
#include <QStringList>

class AppState;
class ProjectCommands;
class RootView;
class SingleInstance;

// The one main window: the root view, the menus, and the new-project and open panels the state asks for.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(AppState &appState, QWidget *parent = nullptr);

    RootView *rootView() const { return m_rootView; }
    ProjectCommands *commands() const { return m_commands; }
    // Shows the window again and brings it forward: after a hand-over from a second launch.
    void bringForward();
    // What a second launch handed over: the window comes forward, and a package named is opened once any dialog open
    // in the window has been answered (opening now would close it with what it holds). Of several packages waiting,
    // the last counts; a launch that names nothing only brings the window forward.
    void openHandedOver(const QStringList &paths);
    // Takes the hand-overs of later launches from `instance`, and stops taking them from the moment a quit is asked
    // for (a package taken then would be dropped by the quit; the launch opens it itself), again if it is called off.
    void takeHandOversFrom(SingleInstance &instance);
    // A package handed over waits for a dialog of the window to be answered.
    bool isHoldingHandOver() const { return !m_waitingHandOver.isEmpty(); }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void presentNewProjectPanel();
    void presentOpenProjectPanel();

    void openWaitingHandOver();

    AppState &m_appState;
    RootView *m_rootView;
    // The last hand-over naming something, held while a dialog of the window waits for its answer.
    QStringList m_waitingHandOver;
    ProjectCommands *m_commands;
};
