/*
 * Guards the golden data itself: the files listed in SHA256SUMS must have the listed checksums,
 * and files found on disk must be listed. Together the two loops notice a file that was changed,
 * removed or added. A last test covers how a Case prints.
 */
#include "WhisperGoldenTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QSet>

#include <gmock/gmock.h>

namespace {

using namespace WhisperGolden;

// An unreadable file gives an empty result, which cannot equal a 64-digit checksum, so a missing
// file fails the comparison.
QByteArray sha256Of(const QString &file)
{
    QFile data(file);
    if (!data.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&data);
    return hash.result().toHex();
}

// The reference outputs are only worth comparing against while they are exactly the files that were computed.
TEST(WhisperGoldenDataTest, EveryFileMatchesItsChecksum)
{
    REQUIRE_WHISPER_GOLDEN();
    const QList<QByteArray> lines = readAll(path(QStringLiteral("SHA256SUMS"))).split('\n');
    QSet<QString> listed;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        // A line is 64 hex digits, two spaces and the path relative to the data folder. Without
        // the two spaces indexOf gives -1 and the ASSERT stops the test.
        const qsizetype gap = line.indexOf("  ");
        ASSERT_EQ(gap, 64) << line.toStdString();
        const QString name = QString::fromUtf8(line.mid(gap + 2));
        listed.insert(name);
        EXPECT_EQ(sha256Of(path(name)), line.left(gap)) << name.toStdString();
    }
    // Names are kept in a set, so a line listed twice counts once and cannot stand in for a
    // missing one.
    EXPECT_EQ(listed.size(), 48);

    const QDir root(path(QString()));
    QDirIterator found(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString name = root.relativeFilePath(found.next());
        if (name != u"SHA256SUMS" && name != u"README.md") {
            EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is not in SHA256SUMS";
        }
    }
}

TEST(WhisperGoldenDataTest, ParametersPrintAsModelAndClip)
{
    EXPECT_EQ(testing::PrintToString(Case { "turbo-shaped", "clip45s" }), "turbo-shaped/clip45s");
}

} // namespace
