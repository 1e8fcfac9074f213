#pragma once

#include <QApplication>
#include <QIcon>

#include <memory>

class AppState;
class MainWindow;
class QSettings;
class SingleInstance;

// The application object: identity for settings and the window system, version and build number, and the
// road from start-up to the first window.
class QuilletApplication : public QApplication
{
    Q_OBJECT

public:
    QuilletApplication(int &argc, char **argv);
    ~QuilletApplication() override;

    // The application's own icon, drawn for the project (the About and welcome windows show it).
    static QIcon applicationIcon();

    // Hands the paths to a running Quillet when there is one, else opens the main window and runs.
    int run();

private:
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SingleInstance> m_singleInstance;
};
