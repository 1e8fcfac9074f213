#include <QtGlobal>

#if defined(QUILLET_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QUILLET_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    // Test binaries are also run by hand and by test discovery, outside ctest's environment: default to a
    // platform that needs no display, but let a developer override it to watch a widget test.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings a test writes (panel folders, rail widths) stay with its own process, not the developer's.
    const QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    TestApplication application(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("BrevaneTests"));
    TestApplication::setApplicationName(QStringLiteral("QuilletTests"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
