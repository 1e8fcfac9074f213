#pragma once

#include <app/AppState.h>
#include <support/TemporaryFolder.h>

#include <QSettings>

#include <memory>

namespace QuilletTest {

// A settings file of the test's own in a temporary folder: tests never touch the user's settings.
class AppStateFixture
{
public:
    AppStateFixture()
        : settings(std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat))
    {
    }

    // A new application state on the same settings, as after quitting and starting again.
    std::unique_ptr<AppState> launch() { return std::make_unique<AppState>(*settings); }
    QString packagePath(const QString &name) const { return folder.filePath(name + QStringLiteral(".qproj")); }

    TemporaryFolder folder;
    std::unique_ptr<QSettings> settings;
};

} // namespace QuilletTest
