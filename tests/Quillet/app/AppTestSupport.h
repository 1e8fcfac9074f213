#pragma once

#include <BrevaneData/FileSystemError.h>
#include <BrevaneData/ProjectFileSystem.h>
#include <BrevaneData/QProjectBundleError.h>
#include <app/ProjectSession.h>
#include <shell/AppState.h>
#include <shell/SingleInstance.h>
#include <support/TemporaryFolder.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSemaphore>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace QuilletTest {

// The real disk, except that opening or creating the package named `held` stops half-way until the test lets it go
// on: then it goes on, or fails as a disk that stopped answering would. The package named `elsewhere` is held by
// another running Quillet.
class HeldDisk : public ProjectFileSystem
{
public:
    std::optional<ProjectReadOnlyError::Reason> writeRefusal(const QString &packageRoot) const override
    {
        if (!elsewhere.isEmpty() && QDir::cleanPath(packageRoot) == QDir::cleanPath(elsewhere))
            throw QProjectBundleError::openElsewhere(QDir::cleanPath(elsewhere), QStringLiteral("Quillet, process 1"));
        holdIfHeld(packageRoot);
        return ProjectFileSystem::writeRefusal(packageRoot);
    }
    void makePath(const QString &path) const override
    {
        holdIfHeld(path);
        ProjectFileSystem::makePath(path);
    }

    QString held;
    QString elsewhere;
    std::atomic<bool> fails = false;
    mutable QSemaphore reached;
    mutable QSemaphore letGo;

private:
    void holdIfHeld(const QString &path) const
    {
        if (held.isEmpty() || QDir::cleanPath(path) != QDir::cleanPath(held))
            return;
        reached.release();
        letGo.acquire();
        if (fails)
            throw FileSystemError(QStringLiteral("The disk stopped answering."), path);
    }
};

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

// Lets the event loop turn until the open, create or reopen under way has landed, as the window waits for it: the
// project's database opens on the job runner. `started` is what the call that asked for it returned. True when a
// project is open at the end and the open raised no alert.
inline bool landed(AppState &state, bool started = true, int timeoutMilliseconds = 30000)
{
    if (!started)
        return false;
    const std::optional<QUuid> alertBefore
        = state.presentedError() ? std::optional(state.presentedError()->id) : std::nullopt;
    if (!QTest::qWaitFor([&] { return state.isSettled(); }, timeoutMilliseconds))
        return false;
    const bool alerted = state.presentedError() && alertBefore != state.presentedError()->id;
    return state.currentBundle().has_value() && !alerted;
}

// The window asks some questions before a project is left (writing the store refused, an export being written) and
// goes on while they wait: schedules a click on the button called `answer` of the next one, and gives what it asked
// (title and message) once it has. The caller lets the event loop turn for the answer to be given.
inline std::shared_ptr<QString> answerTheNextQuestion(const QString &answer)
{
    auto asked = std::make_shared<QString>();
    QTimer::singleShot(0, qApp, [answer, asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        *asked = box->text() + QLatin1Char('\n') + box->informativeText();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
    });
    return asked;
}

// A second launch is another process: it forwards from a thread of its own while this one's event loop answers.
inline bool forwardFromAnotherLaunch(const QString &serverName, const QStringList &paths)
{
    std::future<bool> forwarded = std::async(std::launch::async, [&serverName, paths] {
        return SingleInstance(serverName).forwardToRunningInstance(paths);
    });
    while (forwarded.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return forwarded.get();
}

} // namespace QuilletTest
