#pragma once

#include <QApplication>

#include <memory>

class QMainWindow;

// The application object: identity for settings and the window system, then the main window.
class QuilletApplication : public QApplication
{
    Q_OBJECT

public:
    QuilletApplication(int &argc, char **argv);
    ~QuilletApplication() override;

    int run();

private:
    std::unique_ptr<QMainWindow> m_mainWindow;
};
