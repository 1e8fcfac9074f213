#include "QuilletApplication.h"

#include "AppState.h"
#include "MainWindow.h"
#include "QuilletVersion.h"
#include "SingleInstance.h"
#include "design/BrevaneStyle.h"
#include "design/BrevaneSymbol.h"

#include <QSettings>

QuilletApplication::QuilletApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Brevane"));
    setApplicationName(QStringLiteral("Quillet"));
    setApplicationDisplayName(QStringLiteral("Quillet"));
    setApplicationVersion(QStringLiteral(QUILLET_VERSION_STRING));
    setProperty("buildNumber", QStringLiteral(QUILLET_BUILD_NUMBER));
    setDesktopFileName(QStringLiteral("quillet"));
    setWindowIcon(applicationIcon());
    setStyle(new BrevaneStyle);
}

QuilletApplication::~QuilletApplication()
{
    // The window and its project go before the application object they were made under.
    m_mainWindow.reset();
    m_appState.reset();
}

QIcon QuilletApplication::applicationIcon()
{
    // Registers the resources of the static library before the icon is read.
    BrevaneSymbol::exists(QString());
    return QIcon(QStringLiteral(":/quillet-icon.svg"));
}

int QuilletApplication::run()
{
    // Package paths are the only arguments read (what Qt itself takes is already removed). They are made
    // absolute here, in the folder they were typed in, before they can go to a running instance.
    const QStringList openRequest = SingleInstance::absolutePaths(arguments().mid(1));

    m_singleInstance = std::make_unique<SingleInstance>(SingleInstance::defaultServerName());
    if (m_singleInstance->forwardToRunningInstance(openRequest))
        return 0;
    m_singleInstance->listen();

    m_settings = std::make_unique<QSettings>();
    m_appState = std::make_unique<AppState>(*m_settings);
    m_mainWindow = std::make_unique<MainWindow>(*m_appState);

    // Closing the main window quits, as on other Linux applications; the open project is not closed, so it
    // is the one reopened at the next launch.
    setQuitOnLastWindowClosed(false);
    // From the moment a quit is asked for, a later launch opens its package itself rather than handing it to an
    // instance that would drop it.
    m_mainWindow->takeHandOversFrom(*m_singleInstance);
    connect(m_mainWindow.get(), &MainWindow::closed, this, &QCoreApplication::quit);
    connect(this, &QCoreApplication::aboutToQuit, m_singleInstance.get(), &SingleInstance::stopListening);

    // A package named at start-up wins over the project that was open at the last quit; a name that is no
    // project is reported on the shown window instead of being passed over for the last project.
    m_mainWindow->show();
    m_appState->launch(openRequest);
    return exec();
}
