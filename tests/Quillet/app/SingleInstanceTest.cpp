#include "AppTestSupport.h"

#include <shell/ProjectOpenPanel.h>
#include <shell/SingleInstance.h>
#include <support/TemporaryFolder.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gmock/gmock.h>

#include <chrono>
#include <cstring>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using QuilletTest::forwardFromAnotherLaunch;

TEST(SingleInstanceTest, ASecondLaunchHandsItsPathsToTheRunningOne)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_FALSE(forwardFromAnotherLaunch(name, { QStringLiteral("/nobody/listens.qproj") }));

    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);
    const QStringList paths { QStringLiteral("/data/Nurses.qproj"), QStringLiteral("/data/ü and spaces.qproj") };
    EXPECT_TRUE(forwardFromAnotherLaunch(name, paths));
    ASSERT_TRUE(received.count() == 1 || received.wait(2000));
    EXPECT_EQ(received.first().first().toStringList(), paths);
}

// Quitting takes a while (a project's work to end, the window to save); a launch in that time must not be handed to
// an instance that will drop it: it is told no, or finds nobody, and opens the package itself.
TEST(SingleInstanceTest, AQuittingInstanceTakesNoHandOver)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);

    // A launch whose connection the running instance took just before quitting began: what it then sends is refused.
    QLocalSocket early;
    early.connectToServer(name);
    ASSERT_TRUE(early.waitForConnected(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !running.findChildren<QLocalSocket *>().isEmpty(); }));
    running.stopListening();
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << QStringList { QStringLiteral("/data/Pilot.qproj") };
    }
    early.write(message);
    early.waitForBytesWritten(1000);
    EXPECT_TRUE(early.state() == QLocalSocket::UnconnectedState || early.waitForDisconnected(2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(early.bytesAvailable(), 0);

    // A later one finds nobody listening.
    EXPECT_FALSE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Pilot.qproj") }));
    EXPECT_EQ(received.count(), 0);
}

// Whatever the running instance refuses, it says so, and decides while the launch waits: a quit's question is up.
TEST(SingleInstanceTest, ARefusedHandOverIsOpenedByTheLaunchItself)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QStringList put;
    running.setTaker([&put](const QStringList &paths) {
        put << paths;
        return paths.isEmpty();
    });
    EXPECT_FALSE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Pilot.qproj") }));
    EXPECT_TRUE(forwardFromAnotherLaunch(name, {}));
    EXPECT_EQ(put, QStringList { QStringLiteral("/data/Pilot.qproj") });
    EXPECT_TRUE(running.isListening());
}

// The name is held by one instance at a time. A launch that runs beside the one holding it (it opened its package
// itself) takes the name once it is free, however the holder lets it go; never while the holder still runs.
TEST(SingleInstanceTest, ALaunchRunningBesideTheHolderTakesTheNameOnceItIsFree)
{
    enum class Holder { quits, goes, staysAndAnswers };
    const struct
    {
        const char *name;
        Holder holder;
        bool takenByTheSecond;
    } rows[] = {
        { "the holder quits", Holder::quits, true },
        { "the holder is gone", Holder::goes, true },
        { "the holder stays", Holder::staysAndAnswers, false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto first = std::make_unique<SingleInstance>(name);
        ASSERT_TRUE(first->listen());
        QSignalSpy receivedFirst(first.get(), &SingleInstance::pathsReceived);
        SingleInstance second(name);
        QSignalSpy tookTheName(&second, &SingleInstance::listening);
        EXPECT_FALSE(second.listen());
        QSignalSpy receivedSecond(&second, &SingleInstance::pathsReceived);

        if (row.holder == Holder::quits)
            first->stopListening();
        else if (row.holder == Holder::goes)
            first.reset();
        if (row.takenByTheSecond) {
            EXPECT_TRUE(tookTheName.count() == 1 || tookTheName.wait(2000));
        }
        EXPECT_EQ(second.isListening(), row.takenByTheSecond);
        EXPECT_TRUE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Other.qproj") }));
        EXPECT_EQ(receivedSecond.count(), row.takenByTheSecond ? 1 : 0);
        EXPECT_EQ(receivedFirst.count(), row.takenByTheSecond ? 0 : 1);
    }
}

// A name left behind by an instance that crashed (its socket file, nobody answering) is taken over.
TEST(SingleInstanceTest, ANameLeftBehindIsTakenOver)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A socket bound at the name and closed without its file removed, as a process that crashed leaves it.
    const QByteArray file = QFile::encodeName(QDir(QDir::tempPath()).filePath(name));
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(left, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, file.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(left, 1), 0);
    ::close(left);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(file)));
    SingleInstance next(name);
    EXPECT_TRUE(next.listen());
    QSignalSpy received(&next, &SingleInstance::pathsReceived);
    EXPECT_TRUE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Other.qproj") }));
    EXPECT_EQ(received.count(), 1);
}

// A launch counts its paths as taken only when the running instance says so: an instance that accepts the
// connection and then drops it (it is quitting, or it crashed) leaves the launch to open the package itself.
TEST(SingleInstanceTest, ALaunchOpensItsPackageItselfUnlessTheRunningOneSaysItTookIt)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QLocalServer dropping;
    ASSERT_TRUE(dropping.listen(name));
    QObject::connect(&dropping, &QLocalServer::newConnection, &dropping, [&dropping] {
        while (QLocalSocket *socket = dropping.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->abort();
                socket->deleteLater();
            });
        }
    });
    EXPECT_FALSE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Pilot.qproj") }));
}

TEST(SingleInstanceTest, PathsAreMadeAbsoluteInTheLaunchingProcessFolder)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);

    QuilletTest::TemporaryFolder launchedIn;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(launchedIn.path()));
    const bool forwarded = forwardFromAnotherLaunch(
        name, { QStringLiteral("Nurses.qproj/"), QStringLiteral("file:///data/Other%20Study.qproj"), QString() });
    QDir::setCurrent(previous);

    ASSERT_TRUE(forwarded);
    ASSERT_TRUE(received.count() == 1 || received.wait(2000));
    const QStringList paths = received.first().first().toStringList();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(QDir::cleanPath(paths[0]), QDir(launchedIn.path()).filePath(QStringLiteral("Nurses.qproj")));
    EXPECT_EQ(paths[1], QStringLiteral("/data/Other Study.qproj"));
}

TEST(ProjectOpenPanelTest, APackageFolderIsChosenInsteadOfEntered)
{
    EXPECT_TRUE(ProjectOpenPanel::isPackagePath(QStringLiteral("/data/Nurses.qproj")));
    EXPECT_TRUE(ProjectOpenPanel::isPackagePath(QStringLiteral("/data/B.QPROJ")));
    EXPECT_FALSE(ProjectOpenPanel::isPackagePath(QStringLiteral("/data/Nurses")));

    QuilletTest::TemporaryFolder folder;
    const QString package = folder.filePath(QStringLiteral("Nurses.qproj"));
    const QString plain = folder.filePath(QStringLiteral("Studies"));
    QDir().mkpath(package + QStringLiteral("/media"));
    QDir().mkpath(plain);

    ProjectOpenPanel panel;
    QSignalSpy chosen(&panel, &ProjectOpenPanel::packageChosen);
    panel.setDirectory(folder.path());
    panel.selectFile(plain);
    panel.accept();
    EXPECT_EQ(chosen.count(), 0);

    // Entering a package (a double-click) picks it.
    panel.setDirectory(folder.path());
    emit panel.directoryEntered(package);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QDir::cleanPath(package));
}

} // namespace
