/*
 * Runs the export helper against real files in a temporary folder. Direct writes throw
 * FileExportError on failure, while the save calls open a panel, return at once, and write or
 * report to a handler when the panel finishes. Tests therefore look up the open panel among the
 * application's windows, finish it in code and let events run before reading the disk. Errors
 * passed to the handler collect in the fixture, and panels still open at the end of a test are
 * rejected so the next test doesn't count them.
 */
#include "services/FileExport.h"
#include "services/FileExportError.h"

#include "support/FileSizeLimit.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The marker keeps a file that can't be opened distinct from an empty one, so a comparison fails
// with a readable value.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The visibility check leaves out panels that are finished but not yet deleted.
QList<QFileDialog *> openPanels()
{
    QList<QFileDialog *> panels;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *panel = qobject_cast<QFileDialog *>(widget);
        if (panel && panel->isVisible()) {
            panels << panel;
        }
    }
    return panels;
}

// What the researcher does in the panel: pick a place and confirm. done() is the panel's own completion,
// without the confirmation questions of its accept button.
void chooseInPanel(QFileDialog *panel, const QString &filePath)
{
    panel->selectFile(filePath);
    // The cast is needed because done() is public in QDialog but protected in QFileDialog. The
    // call is virtual, so the file dialog's own version still runs.
    static_cast<QDialog *>(panel)->done(QDialog::Accepted);
    QApplication::processEvents();
}

class FileExportTest : public testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so handlers that captured the fixture are
    // still valid while the panels close.
    void TearDown() override
    {
        for (QFileDialog *panel : openPanels()) {
            static_cast<QDialog *>(panel)->done(QDialog::Rejected);
        }
        QApplication::processEvents();
    }

    QuilletTest::TemporaryFolder m_folder;
    QStringList m_errors;
    // The handler holds a pointer to the fixture and must not be called after it is gone. It
    // copies the message, since the exception is only passed by reference.
    FileExport::ErrorHandler recordErrors()
    {
        return [this](const std::exception &error) { m_errors << QString::fromUtf8(error.what()); };
    }
};

TEST_F(FileExportTest, WritesTextAsUtf8WithoutByteOrderMarkAndReplacesTheOldFile)
{
    const QString path = m_folder.writeFile(QStringLiteral("Study — Codebook.csv"), QByteArray("old content, longer"));
    FileExport::writeText(path, QStringLiteral("Code,Speaker\r\nTrust,José — Ana"));
    // é becomes C3 A9 and the long dash E2 80 94. The line break stays CR LF, and nothing stands
    // before "Code".
    EXPECT_EQ(contents(path), QByteArray("Code,Speaker\r\nTrust,Jos\xC3\xA9 \xE2\x80\x94 Ana"));

    // Four bytes replace 33, so a leftover tail of the longer text would make the comparison fail.
    FileExport::writeData(path, QByteArray("PK\x05\x06", 4));
    EXPECT_EQ(contents(path), QByteArray("PK\x05\x06", 4));
}

TEST_F(FileExportTest, FailedByteSaveLeavesTheEarlierFileWhole)
{
    // A name at the file system's length limit: the target itself can exist, but no temporary file can be made
    // beside it, so the write fails before the target is touched.
    const QString name = QString(251, u'a') + QStringLiteral(".zip");
    // The name is 251 + 4 = 255 bytes, so even one added character makes a sibling name too long.
    const QString path = m_folder.writeFile(name, QByteArray("the researcher's earlier package"));
    try {
        FileExport::writeData(path, QByteArray(100'000, 'x'));
        FAIL() << "the write should fail";
    } catch (const FileExportError &error) {
        EXPECT_THAT(error.what(), testing::StartsWith("The file “aaaa"));
        EXPECT_EQ(error.filePath(), path);
    }
    EXPECT_EQ(contents(path), QByteArray("the researcher's earlier package"));
}

TEST_F(FileExportTest, AFullDiskIsReportedWithItsReasonAndKeepsTheEarlierFile)
{
    const QString path = m_folder.writeFile(QStringLiteral("Codebook.csv"), QByteArray("earlier"));
    // A short save may sit in a write buffer and fail only when it is flushed, while a long one
    // can fail during the write itself. Both must be reported.
    for (const qsizetype size : { qsizetype(100), qsizetype(100'000) }) {
        try {
            // The limit lives only inside the try block, so it has ended before the file is read
            // back below.
            const QuilletTest::FileSizeLimit fullAfter(16);
            FileExport::writeData(path, QByteArray(size, 'x'));
            ADD_FAILURE() << "a save of " << size << " bytes onto a full disk was reported as done";
        } catch (const FileExportError &error) {
            EXPECT_THAT(error.what(), testing::HasSubstr("File too large")) << size;
        }
        EXPECT_EQ(contents(path), QByteArray("earlier"));
    }
}

TEST_F(FileExportTest, ReadOnlyExistingFileIsRefusedAndKept)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "file permissions do not bind the superuser";
    }
    const QString path = m_folder.writeFile(QStringLiteral("Report.docx"), QByteArray("kept"));
    // The folder stays writable, so renaming a new file over this one could still succeed. The
    // save has to respect the file's own permissions.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_THROW(FileExport::writeText(path, QStringLiteral("new")), FileExportError);
    EXPECT_EQ(contents(path), QByteArray("kept"));
}

TEST_F(FileExportTest, PanelProposesTheNameWithTheExtensionAlwaysAppended)
{
    EXPECT_EQ(FileExport::proposedFileName(QStringLiteral("Report.docx"), QStringLiteral("docx")),
              QStringLiteral("Report.docx.docx"));

    FileExport::saveData(QByteArray("x"), QStringLiteral("Study — Workbook"), QStringLiteral("xlsx"), recordErrors());
    const QList<QFileDialog *> panels = openPanels();
    // Stops the test here if the count is wrong, because first() on an empty list is invalid.
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first()->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_EQ(panels.first()->selectedFiles().size(), 1);
    EXPECT_THAT(panels.first()->selectedFiles().first().toStdString(), testing::EndsWith("/Study — Workbook.xlsx"));
}

// Names come from the project: a code "Work/Life & Balance" or a recording "Interview 12/03" names one file, not a
// folder and a file, and every name the panel proposes can be written.
TEST_F(FileExportTest, SuggestedNamesBecomeOneFileNameThatCanBeWritten)
{
    // 300 two-byte letters, then a family emoji made of three people and two joiners: 18 bytes
    // that form a single visible character.
    const QString longName = QString(300, u'é') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const struct
    {
        QString suggested;
        QString proposed;
    } rows[] = {
        { QStringLiteral("Work/Life & Balance"), QStringLiteral("Work-Life & Balance.csv") },
        { QStringLiteral("Interview 12/03"), QStringLiteral("Interview 12-03.csv") },
        { QStringLiteral("  Tabs\tand\nlines  "), QStringLiteral("Tabs-and-lines.csv") },
        { QString(), QStringLiteral("Export.csv") },
        { QStringLiteral(".."), QStringLiteral("Export.csv") },
        { QStringLiteral(" . "), QStringLiteral("Export.csv") },
        { QStringLiteral("v1.2 notes"), QStringLiteral("v1.2 notes.csv") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.suggested.toStdString());
        EXPECT_EQ(FileExport::proposedFileName(row.suggested, QStringLiteral("csv")), row.proposed);
    }
    // Too long for one name: cut where a character ends, so name and extension fit the file system's 255 bytes.
    const QString cut = FileExport::proposedFileName(longName, QStringLiteral("csv"));
    // ".csv" takes 4 of the 255 bytes. 125 letters of 2 bytes bring the name to 254, and one more
    // would make 256. The lower bound catches a cut that drops far more than needed.
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_GT(cut.toUtf8().size(), 250);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("é.csv"))) << cut.toStdString();

    // Each round needs exactly one open panel, so the panel of the round before must have closed.
    // Writing under the proposed name shows that the file system accepts it.
    for (const QString &suggested : { QStringLiteral("Work/Life & Balance"), longName, QString() }) {
        FileExport::saveText(QStringLiteral("quote"), suggested, QStringLiteral("csv"), recordErrors());
        const QList<QFileDialog *> panels = openPanels();
        ASSERT_EQ(panels.size(), 1);
        const QString proposed = FileExport::proposedFileName(suggested, QStringLiteral("csv"));
        chooseInPanel(panels.first(), m_folder.filePath(proposed));
        EXPECT_EQ(contents(m_folder.filePath(proposed)), QByteArray("quote"));
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(FileExportTest, PanelOpensWhereTheLastExportWentWhileThatFolderExists)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may not exist on a test machine, in which case the home folder is
    // expected.
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const auto panelFolder = [] {
        const QList<QFileDialog *> panels = openPanels();
        return panels.size() == 1 ? panels.first()->directory().absolutePath() : QStringLiteral("<no single panel>");
    };

    FileExport::saveText(QStringLiteral("a"), QStringLiteral("First"), QStringLiteral("txt"), recordErrors());
    // Holds only if no folder from an earlier export still exists, since that one would be offered
    // first.
    EXPECT_EQ(panelFolder(), QDir(fallback).absolutePath()) << "not the folder Quillet was started from";
    const QString chosenFolder = m_folder.filePath(QStringLiteral("Write-up"));
    ASSERT_TRUE(QDir().mkpath(chosenFolder));
    chooseInPanel(openPanels().first(), chosenFolder + QStringLiteral("/First.txt"));

    FileExport::saveText(QStringLiteral("b"), QStringLiteral("Second"), QStringLiteral("txt"), recordErrors());
    EXPECT_EQ(panelFolder(), QDir(chosenFolder).absolutePath());
    // Rejected so that the next call's panel is the only one; the folder lookup above returns its
    // marker for any other count.
    static_cast<QDialog *>(openPanels().first())->done(QDialog::Rejected);

    // With the remembered folder deleted, the third panel must go back to the fallback.
    ASSERT_TRUE(QDir(chosenFolder).removeRecursively());
    FileExport::saveText(QStringLiteral("c"), QStringLiteral("Third"), QStringLiteral("txt"), recordErrors());
    EXPECT_EQ(panelFolder(), QDir(fallback).absolutePath());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(FileExportTest, CancellingWritesNothingAndCallsNothing)
{
    const QString path = m_folder.filePath(QStringLiteral("Transcript.srt"));
    FileExport::saveText(QStringLiteral("1\n"), QStringLiteral("Transcript"), QStringLiteral("srt"), recordErrors());
    ASSERT_EQ(openPanels().size(), 1);
    QFileDialog *panel = openPanels().first();
    // A file is selected before rejecting, so the missing output comes from the cancel and not
    // from an empty choice.
    panel->selectFile(path);
    static_cast<QDialog *>(panel)->done(QDialog::Rejected);
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(FileExportTest, TwoOpenPanelsEachWriteTheirOwnCapturedContent)
{
    QString text = QStringLiteral("first");
    FileExport::saveText(text, QStringLiteral("One"), QStringLiteral("txt"), recordErrors());
    // The panel is still open here, so "first" in the file below shows that the text was captured
    // when the call was made.
    text = QStringLiteral("changed after the call");
    FileExport::saveData(QByteArray("second"), QStringLiteral("Two"), QStringLiteral("zip"), recordErrors());
    QList<QFileDialog *> panels = openPanels();
    ASSERT_EQ(panels.size(), 2);
    // The order of top-level widgets isn't fixed, so the panels are told apart by their proposed
    // names.
    QFileDialog *first
        = panels[0]->selectedFiles().value(0).endsWith(QStringLiteral("One.txt")) ? panels[0] : panels[1];
    QFileDialog *second = first == panels[0] ? panels[1] : panels[0];

    // Finished in the reverse of opening order, which would expose content shared between panels
    // or taken from the latest call.
    chooseInPanel(second, m_folder.filePath(QStringLiteral("two.zip")));
    chooseInPanel(first, m_folder.filePath(QStringLiteral("one.txt")));
    EXPECT_EQ(contents(m_folder.filePath(QStringLiteral("one.txt"))), QByteArray("first"));
    EXPECT_EQ(contents(m_folder.filePath(QStringLiteral("two.zip"))), QByteArray("second"));
    EXPECT_TRUE(m_errors.isEmpty());
    EXPECT_TRUE(openPanels().isEmpty());
}

TEST_F(FileExportTest, WriteFailureReachesTheCallbackExactlyOnce)
{
    FileExport::saveData(QByteArray("bytes"), QStringLiteral("Package"), QStringLiteral("zip"), recordErrors());
    ASSERT_EQ(openPanels().size(), 1);
    // The folder "gone" is never created, so the write fails after the panel is accepted. The save
    // call has long returned by then, which leaves the handler as the way to learn of the failure.
    chooseInPanel(openPanels().first(), m_folder.filePath(QStringLiteral("gone/Package.zip")));
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_THAT(m_errors.first().toStdString(), testing::StartsWith("The file “Package.zip” couldn't be saved."));
}

} // namespace
