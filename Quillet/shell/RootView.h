#pragma once

#include <QPointer>
#include <QWidget>

class AppState;
class ProjectView;
class QMessageBox;
class QStackedLayout;
class WelcomeView;

// The main window's content: the start window while no project is open, the project window while one is,
// and the application's alert over either: "Couldn't Open Project", or the title of a failure that outlived its
// screen and window.
class RootView : public QWidget
{
    Q_OBJECT

public:
    explicit RootView(AppState &appState, QWidget *parent = nullptr);
    ~RootView() override;

    WelcomeView *welcomeView() const { return m_welcomeView; }
    // The open project's window; nullptr while no project is open.
    ProjectView *projectView() const { return m_projectView; }
    QMessageBox *openErrorAlert() const;

private:
    void showCurrentBundle();
    void retireProjectView();
    void showPresentedError();

    AppState &m_appState;
    QStackedLayout *m_stack;
    WelcomeView *m_welcomeView;
    ProjectView *m_projectView = nullptr;
    QString m_projectRoot;
    QPointer<QMessageBox> m_alert;
};
