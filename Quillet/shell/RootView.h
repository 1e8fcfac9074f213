#pragma once

#include <QPointer>
#include <QWidget>

class AppState;
class ProjectOpeningBanner;
class ProjectView;
class QMessageBox;
class QStackedLayout;
class WelcomeView;

// The main window's content: the start window while no project is open, the project window while one is,
// and the application's alert over either: "Couldn't Open Project", or the title of a failure that outlived its
// screen and window. While a project opens, a band above says which, and what is shown below takes no input
// until the project lands (or the open fails or is given up, and everything is as it was); nor while a question of
// leaving the project is up.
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
    ProjectOpeningBanner *openingBanner() const { return m_openingBanner; }

private:
    void showCurrentBundle();
    void retireProjectView();
    void showPresentedError();
    void showOpening();
    static void keepAlertsAnswerable(QWidget &page);

    AppState &m_appState;
    ProjectOpeningBanner *m_openingBanner;
    QWidget *m_pages;
    QStackedLayout *m_stack;
    // Where the keyboard was when an open was asked for: it goes back there if the project stays.
    QPointer<QWidget> m_focusBeforeOpening;
    QPointer<ProjectView> m_viewBeforeOpening;
    bool m_bandShown = false;
    WelcomeView *m_welcomeView;
    ProjectView *m_projectView = nullptr;
    QString m_projectRoot;
    QPointer<QMessageBox> m_alert;
};
