#include "AppTestSupport.h"

#include <shell/ProjectOpenPanel.h>
#include <shell/SingleInstance.h>
#include <support/TemporaryFolder.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gmock/gmock.h>

#include <chrono>
#include <future>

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

// Quitting takes a while (a project's work to end, the window to save, a question to answer); a launch in that time
// must not be handed to an instance that will drop it: it is told no, or finds nobody, and opens the package itself.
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
    QTest::qWait(200);
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(early.bytesAvailable(), 0);

    // A later one finds nobody listening.
    EXPECT_FALSE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Pilot.qproj") }));
    EXPECT_EQ(received.count(), 0);

    // A quit called off takes hand-overs again.
    ASSERT_TRUE(running.resumeListening());
    EXPECT_TRUE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Pilot.qproj") }));
    ASSERT_TRUE(received.count() == 1 || received.wait(2000));

    // Unless a launch made while it was quitting took the name over: that one serves the launches after it.
    running.stopListening();
    SingleInstance next(name);
    ASSERT_TRUE(next.listen());
    QSignalSpy receivedNext(&next, &SingleInstance::pathsReceived);
    EXPECT_FALSE(running.resumeListening());
    EXPECT_TRUE(forwardFromAnotherLaunch(name, { QStringLiteral("/data/Other.qproj") }));
    ASSERT_TRUE(receivedNext.count() == 1 || receivedNext.wait(2000));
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
