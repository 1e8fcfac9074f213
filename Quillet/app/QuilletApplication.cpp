/*
 * Sets the names, version, build number and icon in the constructor, so they are in place before
 * any window is made.
 */
#include "QuilletApplication.h"

#include "QuilletVersion.h"
#include "design/BrevaneSymbol.h"

QuilletApplication::QuilletApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // A QSettings made without arguments finds its storage by these two names; changing either
    // would leave saved settings behind.
    setOrganizationName(QStringLiteral("Brevane"));
    setApplicationName(QStringLiteral("Quillet"));
    setApplicationDisplayName(QStringLiteral("Quillet"));
    setApplicationVersion(QStringLiteral(QUILLET_VERSION_STRING));
    setProperty("buildNumber", QStringLiteral(QUILLET_BUILD_NUMBER));
    setDesktopFileName(QStringLiteral("quillet"));
    setWindowIcon(applicationIcon());
}

QuilletApplication::~QuilletApplication() = default;

QIcon QuilletApplication::applicationIcon()
{
    // Registers the resources of the static library before the icon is read.
    BrevaneSymbol::exists(QString());
    return QIcon(QStringLiteral(":/quillet-icon.svg"));
}
