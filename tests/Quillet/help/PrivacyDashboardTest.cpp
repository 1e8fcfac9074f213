/*
 * Checks the privacy screen's fixed texts, its measuring and formatting of package sizes, and the
 * project card that shows them. The first three tests call PrivacyDashboard's functions directly,
 * using temporary folders where files are needed. The last builds whole views on one JobRunner and
 * finds their parts by object name. There the size arrives later, so the test has to let events
 * run before it reads the result.
 */
#include <app/JobRunner.h>
#include <help/PrivacyDashboardView.h>

#include "design/BrevaneText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

namespace {

// Returns nothing because ASSERT_TRUE needs a void function; a failed open ends this helper but
// not the test that called it. The file is flushed and closed when it goes out of scope.
void writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

TEST(PrivacyDashboardTest, EndpointsAndChecksComeInTheirOrderAndNameThisBuild)
{
    const QList<PrivacyDashboard::NetworkEndpointRow> endpoints = PrivacyDashboard::networkEndpoints();
    ASSERT_EQ(endpoints.size(), 3);
    EXPECT_EQ(endpoints[0].endpoint, QStringLiteral("127.0.0.1:11434"));
    EXPECT_EQ(endpoints[1].endpoint, QStringLiteral("brevane.org"));
    EXPECT_EQ(endpoints[2].endpoint, QStringLiteral("huggingface.co"));
    // The download row says where the model is kept, so a researcher can find and remove it.
    EXPECT_THAT(endpoints[2].description.toStdString(), ::testing::HasSubstr("/Brevane/models"));
    const QList<PrivacyDashboard::VerificationMethodRow> methods = PrivacyDashboard::verificationMethods();
    ASSERT_EQ(methods.size(), 3);
    EXPECT_EQ(methods[0].title, QStringLiteral("The Airplane Mode Test"));
    EXPECT_EQ(methods[1].title, QStringLiteral("Network Monitors"));
    EXPECT_EQ(methods[2].title, QStringLiteral("Portable Projects"));
    // MatchesRegex must match the entire sentence; the middle name is left open.
    EXPECT_THAT(PrivacyDashboard::footerSentence().toStdString(),
                ::testing::MatchesRegex("All processing \\(Whisper, .*, Ollama\\) happens on-device\\."));
}

TEST(PrivacyDashboardTest, PackageSizeCountsRegularFilesOnDiskOnly)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    ASSERT_TRUE(root.isValid() && outside.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("media/empty")));
    // Only empty folders: zero, and still a size to show.
    EXPECT_EQ(PrivacyDashboard::packageSize(root.path()), 0);
    EXPECT_EQ(PrivacyDashboard::fileSizeString(root.path()), QStringLiteral("0 MB"));

    writeFile(root.filePath(QStringLiteral(".hidden")), 10000);
    writeFile(outside.filePath(QStringLiteral("large")), 3000000);
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("large")), root.filePath(QStringLiteral("media/link"))));
    // One link leads to the large file and one to its folder, so following either would add
    // 3,000,000 bytes and break the upper bound below.
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("media/folderLink"))));
    const std::optional<qint64> size = PrivacyDashboard::packageSize(root.path());
    ASSERT_TRUE(size);
    // The hidden file's blocks count (at least its length); the linked file outside does not.
    EXPECT_GE(*size, 10000);
    // A range is checked because the space taken depends on the file system: with 4,096-byte
    // blocks, 10,000 bytes take three blocks, or 12,288.
    EXPECT_LT(*size, 3000000);

    // A missing path gives no value at all, unlike the empty folders above, which give zero.
    EXPECT_FALSE(PrivacyDashboard::packageSize(root.filePath(QStringLiteral("missing"))));
}

TEST(PrivacyDashboardTest, SizesAreMegabytesOrGigabytes)
{
    // Units are decimal: 300,000 bytes are 0.3 MB and 12,500,000 are 12.5, shown as 13 MB.
    // Gigabytes keep two decimals, and 4,200 of them get a thousands separator.
    const std::pair<qint64, const char *> cases[] = {
        { 0, "0 MB" },           { 300000, "0.3 MB" },      { 12500000, "13 MB" },
        { 999000000, "999 MB" }, { 1230000000, "1.23 GB" }, { 4200000000000, "4,200.00 GB" },
    };
    // A default-constructed QLocale copies the current default. It is restored after the loop,
    // which EXPECT_EQ does not leave early.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(PrivacyDashboard::formattedSize(bytes), QString::fromUtf8(text)) << bytes;
    QLocale::setDefault(saved);
}

TEST(PrivacyDashboardTest, ProjectCardShowsThePackageOrSaysNoneIsOpen)
{
    // Declared before the views that use it, so it is destroyed after them.
    JobRunner jobs;
    // An empty path stands for no open project.
    PrivacyDashboardView none { QString(), jobs };
    EXPECT_NE(none.findChild<BrevaneText *>(QStringLiteral("noProject")), nullptr);
    EXPECT_EQ(none.findChild<QWidget *>(QStringLiteral("revealButton")), nullptr);
    EXPECT_EQ(none.findChild<BrevaneText *>(QStringLiteral("packageSize")), nullptr);

    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Pilot Study.qproj"));
    ASSERT_TRUE(QDir().mkpath(package));
    writeFile(package + QStringLiteral("/project.sqlite"), 4096);
    PrivacyDashboardView open(package, jobs);
    EXPECT_EQ(open.findChild<BrevaneText *>(QStringLiteral("packageName"))->text(),
              QStringLiteral("Pilot Study.qproj"));
    EXPECT_EQ(open.findChild<BrevaneText *>(QStringLiteral("packagePath"))->text(), package);
    EXPECT_NE(open.findChild<QWidget *>(QStringLiteral("revealButton")), nullptr);
    EXPECT_EQ(open.findChild<BrevaneText *>(QStringLiteral("noProject")), nullptr);

    // The package is walked on the job runner, never while the screen is built: no size line until the size lands.
    auto *size = open.findChild<BrevaneText *>(QStringLiteral("packageSize"));
    ASSERT_NE(size, nullptr);
    // The label exists from the start but stays hidden; this is checked before events are
    // processed.
    EXPECT_TRUE(size->isHidden()) << size->text().toStdString();
    // qWaitFor processes events while it polls, for up to ten seconds, so the finished size can
    // reach the label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !size->isHidden(); }, 10000));
    EXPECT_EQ(size->text(), PrivacyDashboard::fileSizeString(package));

    // A package that cannot be walked shows no size line, before the walk or after it.
    PrivacyDashboardView gone(folder.filePath(QStringLiteral("Gone.qproj")), jobs);
    auto *noSize = gone.findChild<BrevaneText *>(QStringLiteral("packageSize"));
    ASSERT_NE(noSize, nullptr);
    EXPECT_TRUE(noSize->isHidden());
    // The order matters: first the walk has to end, then processEvents delivers whatever it queued
    // for this thread. Checking sooner could pass merely because the result had not arrived.
    ASSERT_TRUE(jobs.waitForIdle(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(noSize->isHidden());
}

} // namespace
