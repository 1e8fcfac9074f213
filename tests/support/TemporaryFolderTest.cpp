/*
 * Checks that written and copied files are readable while the folder lives and that its
 * destruction removes the directory.
 */
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(TemporaryFolder, WritesCopiesAndRemovesItsContents)
{
    QString root;
    {
        // The inner block ends the folder's life before the last check, which is why root is saved
        // outside it.
        QuilletTest::TemporaryFolder folder;
        root = folder.path();
        const QString written = folder.writeFile(QStringLiteral("a/b/c.txt"), "hello");
        const QString copied = folder.copyIn(folder.filePath(QStringLiteral("a")), QStringLiteral("copy"));
        QFile file(copied + QStringLiteral("/b/c.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("hello"));
        EXPECT_TRUE(QFile::exists(written));
    }
    EXPECT_FALSE(QDir(root).exists());
}
