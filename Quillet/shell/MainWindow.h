#pragma once

#include <QMainWindow>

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

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void presentNewProjectPanel();
    void presentOpenProjectPanel();

    AppState &m_appState;
    RootView *m_rootView;
    ProjectCommands *m_commands;
};
