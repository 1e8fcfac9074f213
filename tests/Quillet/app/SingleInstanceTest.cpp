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
    EXPECT_FALSE(second.forwardToRunningInstance({QStringLiteral("/nobody/listens.qproj")}));

    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &SingleInstance::pathsReceived);
    const QStringList paths{QStringLiteral("/data/Nurses.qproj"), QStringLiteral("/data/ü and spaces.qproj")};
    EXPECT_TRUE(second.forwardToRunningInstance(paths));
    ASSERT_TRUE(received.count() == 1 || received.wait(2000));
    EXPECT_EQ(received.first().first().toStringList(), paths);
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
