#include <app/ProjectOpenPanel.h>
#include <app/SingleInstance.h>
#include <support/TemporaryFolder.h>

#include <QDir>
#include <QSignalSpy>
#include <QUuid>

#include <gmock/gmock.h>

namespace {

TEST(SingleInstanceTest, ASecondLaunchHandsItsPathsToTheRunningOne)
{
    const QString name = QStringLiteral("QuilletTest.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance second(name);
    EXPECT_FALSE(second.forwardToRunningInstance({ QStringLiteral("/nobody/listens.qproj") }));

    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);
    const QStringList paths { QStringLiteral("/data/Nurses.qproj"), QStringLiteral("/data/ü and spaces.qproj") };
    EXPECT_TRUE(second.forwardToRunningInstance(paths));
    ASSERT_TRUE(received.count() == 1 || received.wait(2000));
    EXPECT_EQ(received.first().first().toStringList(), paths);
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
    const bool forwarded = SingleInstance(name).forwardToRunningInstance(
        { QStringLiteral("Nurses.qproj/"), QStringLiteral("file:///data/Other%20Study.qproj"), QString() });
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
