#pragma once

#include "ProjectLifecycle.h"

#include <QMainWindow>
#include <QStringList>

class AppState;
class ProjectCommands;
class RootView;
class SingleInstance;

// The one main window: the root view, the menus, and the new-project and open panels the state asks for. It is the
// project lifecycle's window: it asks the lifecycle's questions, tells it when its dialogs have all been answered,
// and is what a second launch brings forward.
class MainWindow : public QMainWindow, private ProjectLifecycle::Window
{
    Q_OBJECT

public:
    explicit MainWindow(AppState &appState, QWidget *parent = nullptr);
    ~MainWindow() override;

    RootView *rootView() const { return m_rootView; }
    ProjectCommands *commands() const { return m_commands; }
    // Shows the window again and brings it forward, with the dialog up in it on top and its keyboard where it was.
    void bringForward() override;
    // Puts the hand-overs of later launches from `instance` to the application's state, which takes them or not
    // (not once a quit is asked for: the launch opens its package itself), and lets the name go as the window goes.
    void takeHandOversFrom(SingleInstance &instance);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void presentNewProjectPanel();
    void presentOpenProjectPanel();

    void ask(ProjectLifecycle::Question question) override;
    void withdraw(ProjectLifecycle::Question question) override;
    bool isDialogUp() const override;
    void quit() override;
    // Once the event loop has finished closing a dialog: whether any is still up.
    void checkDialogsLater();

    AppState &m_appState;
    RootView *m_rootView;
    ProjectCommands *m_commands;
    bool m_dialogCheckQueued = false;
};
