#include "QuilletApplication.h"

#include "QuilletVersion.h"

#include <QLabel>
#include <QMainWindow>

QuilletApplication::QuilletApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Brevane"));
    setApplicationName(QStringLiteral("Quillet"));
    setApplicationDisplayName(QStringLiteral("Quillet"));
    setApplicationVersion(QStringLiteral(QUILLET_VERSION_STRING));
    setDesktopFileName(QStringLiteral("quillet"));
}

QuilletApplication::~QuilletApplication() = default;

int QuilletApplication::run()
{
    m_mainWindow = std::make_unique<QMainWindow>();
    m_mainWindow->setWindowTitle(QStringLiteral("Quillet"));
    m_mainWindow->resize(1180, 760);
    auto *placeholder = new QLabel(QStringLiteral("Quillet"), m_mainWindow.get());
    placeholder->setAlignment(Qt::AlignCenter);
    m_mainWindow->setCentralWidget(placeholder);
    m_mainWindow->show();
    return exec();
}
