/*
 * Checks the ZIP writer from two sides: the exact bytes it produces, and what outside tools make
 * of the archive. Members are added with addFile and finalize returns the complete archive, which
 * the tests then walk through u16 and u32 from the end record to the central directory and on to
 * the local headers. The last test checks the outside-tool helper itself with a damaged archive.
 */
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/ExportError.h>
#include <BrevaneExport/MinimalZipWriter.h>

#include <gmock/gmock.h>

namespace {

// The casts to an unsigned byte matter because char may be signed: a byte such as C2 would
// otherwise be negative and spoil the upper bits.
quint16 u16(const QByteArray &bytes, qsizetype offset)
{
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

quint32 u32(const QByteArray &bytes, qsizetype offset)
{
    // The upper half is widened to quint32 before the shift, since a 16-bit value would be
    // promoted to int and could run into its sign bit.
    return quint32(u16(bytes, offset)) | quint32(u16(bytes, offset + 2)) << 16;
}

TEST(MinimalZipWriterTest, EmptyArchiveIsTheEndRecordAlone)
{
    const QByteArray archive = MinimalZipWriter().finalize();
    // An archive without members is just the 22-byte end record with its counts, size and offset
    // at zero.
    EXPECT_EQ(archive,
              QByteArray::fromHex("504b0506"
                                  "0000"
                                  "0000"
                                  "0000"
                                  "0000"
                                  "00000000"
                                  "00000000"
                                  "0000"));
}

TEST(MinimalZipWriterTest, OneMemberHasTheExactHeadersOfTheFormat)
{
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("a.txt"), QByteArray("abc"));
    // The end record's numbers follow from the parts: the local header, name and data take 30 + 5
    // + 3 = 38 bytes (26 hex), and the central entry takes 46 + 5 = 51 (33 hex).
    const QByteArray expected
        = QByteArray::fromHex(
              // local header: version 20, flags 0, stored, time 0 and date 1980-01-01, CRC of "abc", sizes 3, name
              // length 5
              "504b0304"
              "1400"
              "0000"
              "0000"
              "0000"
              "2100"
              "c2412435"
              "03000000"
              "03000000"
              "0500"
              "0000")
        + "a.txt" + "abc"
        + QByteArray::fromHex(
              // central header: made by 20 (MS-DOS), needed 20, everything else 0 but the date, CRC, sizes and offset 0
              "504b0102"
              "1400"
              "1400"
              "0000"
              "0000"
              "0000"
              "2100"
              "c2412435"
              "03000000"
              "03000000"
              "0500"
              "0000"
              "0000"
              "0000"
              "0000"
              "00000000"
              "00000000")
        + "a.txt"
        // end record: one member, central directory of 51 bytes at offset 38
        + QByteArray::fromHex("504b0506"
                              "0000"
                              "0000"
                              "0100"
                              "0100"
                              "33000000"
                              "26000000"
                              "0000");
    // Hex text with a space between bytes makes a mismatch readable by position.
    EXPECT_EQ(writer.finalize().toHex(' '), expected.toHex(' '));
}

TEST(MinimalZipWriterTest, OffsetsPointAtSignaturesAndToolsReadEveryMember)
{
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("empty.txt"), QByteArray());
    writer.addFile(QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray("<a/>"));
    // The same name is added twice on purpose: the writer keeps both members and does not replace
    // the first.
    writer.addFile(QStringLiteral("empty.txt"), QByteArray("second"));
    const QByteArray archive = writer.finalize();
    EXPECT_EQ(archive, writer.finalize());

    // The empty member: CRC 0, sizes 0, and the next local header follows its name directly.
    EXPECT_EQ(u32(archive, 14), 0u);
    EXPECT_EQ(u32(archive, 18), 0u);
    // The fixed header is 30 bytes and the name "empty.txt" is 9, so the next header is at offset
    // 39.
    EXPECT_EQ(u32(archive, 30 + 9), 0x04034B50u);

    // The end record has 22 bytes when it carries no archive comment, so it can be found by
    // counting back from the end.
    const qsizetype endRecord = archive.size() - 22;
    ASSERT_EQ(u32(archive, endRecord), 0x06054B50u);
    EXPECT_EQ(u16(archive, endRecord + 8), 3);
    EXPECT_EQ(u16(archive, endRecord + 10), 3);
    qsizetype central = u32(archive, endRecord + 16);
    EXPECT_EQ(u32(archive, endRecord + 12), quint32(endRecord - central));
    for (int member = 0; member < 3; ++member) {
        ASSERT_EQ(u32(archive, central), 0x02014B50u);
        // Each central entry stores the offset of its local header at byte 42, and a local
        // signature must be found there.
        EXPECT_EQ(u32(archive, u32(archive, central + 42)), 0x04034B50u);
        central += 46 + u16(archive, central + 28);
    }
    // The steps count only the fixed 46 bytes and the name, so landing exactly on the end record
    // also proves that the entries have no extra field or comment.
    EXPECT_EQ(central, endRecord);

    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(archive, true);
    if (!report.toolsAvailable) {
        GTEST_SKIP() << "unzip, xmllint or /usr/bin/python3 missing";
    }
    EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    EXPECT_EQ(report.memberNames,
              QStringList({ "empty.txt", "xl/worksheets/sheet1.xml", "empty.txt" })); // no folder members
}

TEST(MinimalZipWriterTest, NonAsciiNamesAreMarkedUtf8InBothHeaders)
{
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("Transcripts/Interview Müller.docx"), QByteArray("x"));
    writer.addFile(QStringLiteral("README.txt"), QByteArray("y"));
    const QByteArray archive = writer.finalize();

    const QByteArray name = QStringLiteral("Transcripts/Interview Müller.docx").toUtf8();
    // The name has 33 characters but 34 bytes, since "ü" takes two bytes in UTF-8. The second
    // local header is thus at 30 + 34 + 1 = 65.
    EXPECT_EQ(u16(archive, 26), name.size()); // bytes, not characters
    EXPECT_EQ(u16(archive, 6), 0x0800);
    const qsizetype secondLocal = 30 + name.size() + 1;
    EXPECT_EQ(u16(archive, secondLocal + 6), 0); // an ASCII name keeps flags 0
    const qsizetype central = u32(archive, archive.size() - 22 + 16);
    EXPECT_EQ(u16(archive, central + 8), 0x0800);
    // Skips the first central entry, 46 bytes plus its name, and reads the flags at byte 8 of the
    // second.
    EXPECT_EQ(u16(archive, central + 46 + name.size() + 8), 0);

    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(archive, false);
    if (!report.toolsAvailable) {
        GTEST_SKIP() << "unzip, xmllint or /usr/bin/python3 missing";
    }
    EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    EXPECT_EQ(report.memberNames, QStringList({ "Transcripts/Interview Müller.docx", "README.txt" }));
}

// Debian's unzip ignores the UTF-8 flag for names from an MS-DOS host and reads them in a DOS code page.
TEST(MinimalZipWriterTest, NonAsciiNamesComeOutOfUnzipAsWritten)
{
    // The plain ASCII name is mixed in because the host system is chosen for the archive as a
    // whole, as the loop below confirms for it too.
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("Transcripts/Interview Müller — Ana.docx"), QByteArray("x"));
    writer.addFile(QStringLiteral("README.txt"), QByteArray("y"));
    writer.addFile(QStringLiteral("مقابلة.txt"), QByteArray("z"));
    const QByteArray archive = writer.finalize();

    // Every member of such an archive says Unix (made by 3.20) with an ordinary readable file mode.
    qsizetype central = u32(archive, archive.size() - 22 + 16);
    for (int member = 0; member < 3; ++member) {
        // The high byte 3 names Unix as the host and the low byte 20 is format version 2.0. The
        // file mode sits in the upper half of the external attributes, hence the shift by 16
        // below.
        EXPECT_EQ(u16(archive, central + 4), 0x0314) << member;
        EXPECT_EQ(u32(archive, central + 38), 0100644u << 16) << member;
        central += 46 + u16(archive, central + 28);
    }

    const std::optional<QStringList> files = OutsideTools::filesExtractedByUnzip(archive);
    ASSERT_TRUE(files) << "unzip missing or failed";
    // The expected list is in name order, not in the order in which the members were added.
    EXPECT_EQ(*files, QStringList({ "README.txt", "Transcripts/Interview Müller — Ana.docx", "مقابلة.txt" }));
}

// The same content always makes the same archive, and the fixed date it carries is one archive tools can read.
TEST(MinimalZipWriterTest, MembersCarryOneValidFixedDate)
{
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("a.txt"), QByteArray("abc"));
    writer.addFile(QStringLiteral("b/c.txt"), QByteArray("def"));
    const QByteArray archive = writer.finalize();
    EXPECT_EQ(archive, writer.finalize());
    const std::optional<QString> listing = OutsideTools::unzipListing(archive);
    ASSERT_TRUE(listing) << "unzip missing or failed";
    // Two matches mean one valid date for each of the two members.
    EXPECT_EQ(listing->count(QStringLiteral("1980-01-01 00:00")), 2) << listing->toStdString();
    EXPECT_FALSE(listing->contains(QStringLiteral("1980-00-00"))) << listing->toStdString();
}

TEST(MinimalZipWriterTest, FinalizeLeavesTheWriterOpenForMoreMembers)
{
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("one"), QByteArray("1"));
    const QByteArray first = writer.finalize();
    writer.addFile(QStringLiteral("two"), QByteArray("2"));
    const QByteArray second = writer.finalize();
    EXPECT_EQ(u16(first, first.size() - 22 + 10), 1);
    EXPECT_EQ(u16(second, second.size() - 22 + 10), 2);
    // Cutting the 22-byte end record and the 49-byte central entry for "one" leaves its 34 bytes
    // of local data. The second archive must begin with exactly these, so finalize adds nothing to
    // the stored members.
    EXPECT_TRUE(second.startsWith(first.left(first.size() - 22 - (46 + 3))));
}

TEST(MinimalZipWriterTest, RefusesWhatTheFormatCannotDescribe)
{
    MinimalZipWriter longName;
    // The name length is a 16-bit field, so 65,535 bytes is the largest name that fits. The
    // accepted call on the same writer shows that a refusal does not block later members.
    EXPECT_THROW(longName.addFile(QString(65'536, u'a'), QByteArray()), ExportError);
    EXPECT_NO_THROW(longName.addFile(QString(65'535, u'a'), QByteArray()));

    MinimalZipWriter crowded;
    // The member count is a 16-bit field as well: the loop fills it to its limit of 65,535, and
    // the next member must be refused.
    for (int member = 0; member < 65'535; ++member) {
        crowded.addFile(QStringLiteral("f"), QByteArray());
    }
    EXPECT_THROW(crowded.addFile(QStringLiteral("f"), QByteArray()), ExportError);
    const QByteArray archive = crowded.finalize();
    EXPECT_EQ(u16(archive, archive.size() - 22 + 10), 65'535); // the refused member left no trace
}

} // namespace

namespace {

// Guards the guard: the outside-tool check must notice a broken part and a corrupted member, or every
// format test that relies on it would pass vacuously.
TEST(OutsideToolsTest, ReportsMalformedXmlAndBadChecksums)
{
    MinimalZipWriter writer;
    // The byte 0B is a control character that XML 1.0 does not allow, so the part is malformed
    // while the archive around it is intact. That must give exactly one problem.
    writer.addFile(QStringLiteral("broken.xml"), QByteArray("<open>\x0b</open>"));
    QByteArray archive = writer.finalize();
    OutsideTools::ArchiveReport report = OutsideTools::checkArchive(archive, true);
    if (!report.toolsAvailable) {
        GTEST_SKIP() << "unzip, xmllint or /usr/bin/python3 missing";
    }
    EXPECT_EQ(report.problems.size(), 1) << report.problems.join(u'\n').toStdString();

    // The offset skips the 30-byte header and the 10-byte name and changes the third data byte,
    // the "p" of "<open>". The size stays the same, so only the checksum can reveal the change.
    archive[30 + 10 + 2] = 'X'; // change one byte of the member data behind its CRC
    report = OutsideTools::checkArchive(archive, false);
    EXPECT_GE(report.problems.size(), 2) << report.problems.join(u'\n').toStdString();
}

} // namespace
