#pragma once

#include <QApplication>
#include <QIcon>

// The application object: identity for settings and the window system, version and build number.
class QuilletApplication : public QApplication
{
    Q_OBJECT

public:
    QuilletApplication(int &argc, char **argv);
    ~QuilletApplication() override;

    // The application's own icon, drawn for the project (the About and welcome windows show it).
    static QIcon applicationIcon();
};
