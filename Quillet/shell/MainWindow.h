#pragma once

#include <QMainWindow>
#include <QStringList>

class AppState;
class ProjectCommands;
class RootView;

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
    // Packages handed over by a second launch: brought forward and opened, once any dialog open in the window has
    // been answered (opening now would close it with what it holds). Of several waiting, the last counts.
    void openHandedOver(const QStringList &paths);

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
    QStringList m_waitingHandOver;
    ProjectCommands *m_commands;
};
