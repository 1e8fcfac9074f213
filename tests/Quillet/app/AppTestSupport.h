#pragma once

#include <app/AppState.h>
#include <app/ProjectSession.h>
#include <support/TemporaryFolder.h>

#include <QSettings>
#include <QTest>

#include <memory>

namespace QuilletTest {

// A settings file of the test's own in a temporary folder: tests never touch the user's settings.
class AppStateFixture
{
public:
    AppStateFixture()
        : settings(std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat))
    { }

    // A new application state on the same settings, as after quitting and starting again.
    std::unique_ptr<AppState> launch() { return std::make_unique<AppState>(*settings); }
    QString packagePath(const QString &name) const { return folder.filePath(name + QStringLiteral(".qproj")); }

    TemporaryFolder folder;
    std::unique_ptr<QSettings> settings;
};

// Lets the event loop turn until the session has announced every change and delivered every read it started (and
// those the announcements started in turn), as the window would before the researcher looks again.
// Results already posted by other work are handed over too.
inline bool settle(ProjectSession &session, int timeoutMilliseconds = 30000)
{
    QCoreApplication::processEvents();
    const bool settled = QTest::qWaitFor([&] { return session.isSettled(); }, timeoutMilliseconds);
    QCoreApplication::processEvents();
    return settled && session.isSettled();
}

} // namespace QuilletTest
