/*
 * Encodes styled documents to DOCX bytes and reads them back as paragraphs and runs to check text,
 * style, indent and direction. Attributes travel with each appended piece of text, while line
 * breaks inside the text decide where paragraphs end. Several tests also pass the bytes to outside
 * archive tools, as a check that does not rest on the DocxContent reader. Odd sizes, control
 * characters and concurrent calls are covered as well.
 */
#include "DocxContent.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/AppKitDocxEncoder.h>

#include <gmock/gmock.h>

#include <limits>
#include <thread>

namespace {

using DocxContent::Paragraph;

// Adds nothing when the tools are missing, so callers need assertions of their own. When they are
// present, no problem may be reported and the two named package members must exist.
void expectOutsideToolsAccept(const QByteArray &docx)
{
    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(docx, true);
    if (!report.toolsAvailable) {
        return; // the byte-level checks of the caller still ran
    }
    EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    EXPECT_THAT(report.memberNames, testing::Contains(QStringLiteral("word/document.xml")));
    EXPECT_THAT(report.memberNames, testing::Contains(QStringLiteral("[Content_Types].xml")));
}

TEST(TextAttributesTest, IndentIsTwentyPointsPerLevelFromDepthOne)
{
    const TextAttributes base = TextAttributes::boldSystemFont(16);
    // Depth 0 and negative depths leave the attributes unchanged; from there each level adds 20
    // points, so depth 2 gives 40.
    EXPECT_EQ(base.indentedForDepth(0), base);
    EXPECT_EQ(base.indentedForDepth(-1), base);
    EXPECT_EQ(base.indentedForDepth(2).indentPoints, 40.0);
    EXPECT_EQ(TextAttributes::italicSystemFont(11).withGrey(0.35).greyLevel, 0.35);
}

TEST(AppKitDocxEncoderTest, LineFeedsEndParagraphsAndRunsKeepTheirStyle)
{
    StyledDocument document;
    document.append(QStringLiteral("Study — Codebook\n\n"), TextAttributes::boldSystemFont(22));
    document.append(QStringLiteral("Barriers\n"), TextAttributes::boldSystemFont(16));
    document.append(QStringLiteral("Cost\n"), TextAttributes::boldSystemFont(16).indentedForDepth(2));
    document.append(QStringLiteral("Paying for it\n"),
                    TextAttributes::italicSystemFont(11).withGrey(0.35).indentedForDepth(2));
    document.append(QStringLiteral("[00:05] "), TextAttributes::systemFont(10).withGrey(0.45));
    document.append(QStringLiteral("Ana: "), TextAttributes::boldSystemFont(13));
    document.append(QStringLiteral("We <never> had R&D."), TextAttributes::systemFont(13));
    // The first line feed ends the spoken line and the second ends an empty paragraph. Nothing
    // follows, so no eighth paragraph is opened.
    document.append(QStringLiteral("\n\n"));

    const QByteArray docx = AppKitDocxEncoder::encode(document);
    const QList<Paragraph> paragraphs = DocxContent::paragraphs(docx);
    ASSERT_EQ(paragraphs.size(), 7);
    EXPECT_EQ(DocxContent::plainText(paragraphs),
              QStringLiteral("Study — Codebook\n\nBarriers\nCost\nPaying for it\n[00:05] Ana: We <never> had R&D.\n"));

    // Sizes are stored in half-points, so 22 points read back as 44.
    EXPECT_EQ(paragraphs[0].runs[0].halfPoints, 44);
    EXPECT_TRUE(paragraphs[0].runs[0].bold);
    EXPECT_EQ(paragraphs[2].leftIndentTwips, 0);
    EXPECT_EQ(paragraphs[3].leftIndentTwips, 800); // 40 points
    const DocxContent::Run definition = paragraphs[4].runs[0];
    EXPECT_TRUE(definition.italic);
    EXPECT_FALSE(definition.bold);
    EXPECT_EQ(definition.halfPoints, 22);
    // The grey level is scaled to 255 and written as hex: 0.35 gives about 89, which is 59 per
    // channel, and 0.45 gives about 115, which is 73.
    EXPECT_EQ(definition.color, QStringLiteral("595959"));
    EXPECT_EQ(paragraphs[4].leftIndentTwips, 800);

    const QList<DocxContent::Run> line = paragraphs[5].runs;
    // Three appended pieces without a line feed between them share one paragraph but stay separate
    // runs. The closing line feeds add no run.
    ASSERT_EQ(line.size(), 3);
    EXPECT_EQ(line[0].color, QStringLiteral("737373"));
    EXPECT_EQ(line[0].halfPoints, 20);
    EXPECT_TRUE(line[1].bold);
    // Text without a grey level carries no colour at all, rather than an explicit black.
    EXPECT_TRUE(line[2].color.isEmpty());
    expectOutsideToolsAccept(docx);
}

// A paragraph's direction is its first strong character's; neutral text before it (a timecode) does not count.
TEST(AppKitDocxEncoderTest, RightToLeftParagraphsAreMarkedBidirectional)
{
    StyledDocument document;
    document.append(QStringLiteral("مرحبا بكم\n"));
    // This has no line feed, so it forms one paragraph with the Hebrew text after it. The indent
    // is set on this first piece only and still applies to the paragraph: 20 points are 400 twips.
    document.append(QStringLiteral("[00:05] "), TextAttributes::systemFont(10).withGrey(0.45).indentedForDepth(1));
    document.append(QStringLiteral("שלום, Ana\n"), TextAttributes::systemFont(13));
    document.append(QStringLiteral("Ana: مرحبا\n"));
    document.append(QStringLiteral("12:30 — !\n"));

    const QByteArray docx = AppKitDocxEncoder::encode(document);
    const QList<Paragraph> paragraphs = DocxContent::paragraphs(docx);
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_TRUE(paragraphs[0].rightToLeft);
    EXPECT_TRUE(paragraphs[1].rightToLeft);
    EXPECT_EQ(paragraphs[1].leftIndentTwips, 400);
    // The Latin name comes before the Arabic word, so the paragraph stays left to right.
    EXPECT_FALSE(paragraphs[2].rightToLeft);
    // Digits and punctuation have no strong direction, so left to right is the default.
    EXPECT_FALSE(paragraphs[3].rightToLeft);
    expectOutsideToolsAccept(docx);
}

TEST(AppKitDocxEncoderTest, EmptyDocumentIsStillAValidPackage)
{
    const QByteArray docx = AppKitDocxEncoder::encode(StyledDocument());
    // Even without text, one paragraph is written.
    EXPECT_EQ(DocxContent::paragraphs(docx).size(), 1);
    expectOutsideToolsAccept(docx);
}

TEST(AppKitDocxEncoderTest, ControlCharactersAreDroppedAndOtherBreaksKept)
{
    StyledDocument document;
    // The vertical tab, the two control characters and the unpaired surrogate all have to vanish
    // without splitting the paragraph or losing the text around them.
    document.append(QStringLiteral("pasted\vvertical tab\x01, bell\x07 and ") + QChar(0xD800) + QStringLiteral("half"),
                    TextAttributes::systemFont(13));
    // CR LF counts as one paragraph end and a lone CR as another, while the tab stays in the text.
    // That makes three paragraphs in all.
    document.append(QStringLiteral("\r\nnext\tcolumn\rlast"));
    // U+2028 is a break within a paragraph, so "last" and "soft" stay together.
    document.append(QString(QChar(0x2028)) + QStringLiteral("soft"));

    const QByteArray docx = AppKitDocxEncoder::encode(document);
    const QList<Paragraph> paragraphs = DocxContent::paragraphs(docx);
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_EQ(paragraphs[0].text(), QStringLiteral("pastedvertical tab, bell and half"));
    EXPECT_EQ(paragraphs[1].text(), QStringLiteral("next\tcolumn"));
    EXPECT_EQ(paragraphs[2].text(), QStringLiteral("last") + QChar(0x2028) + QStringLiteral("soft"));
    expectOutsideToolsAccept(docx);
}

TEST(AppKitDocxEncoderTest, NonsensicalSizesFallBackInsteadOfOverflowing)
{
    // Out-of-range values are brought to a limit: the size stops at 3276 half-points and grey 7
    // becomes white. An infinite indent is dropped to 0.
    TextAttributes huge = TextAttributes::systemFont(1.0e300).withGrey(7);
    huge.indentPoints = std::numeric_limits<double>::infinity();
    // NaN has no nearest limit, so the size reads back as 0 and the colour is left out.
    TextAttributes undefined = TextAttributes::systemFont(std::numeric_limits<double>::quiet_NaN());
    undefined.greyLevel = std::numeric_limits<double>::quiet_NaN();
    StyledDocument document;
    document.append(QStringLiteral("huge\n"), huge);
    document.append(QStringLiteral("undefined"), undefined);
    const QList<Paragraph> paragraphs = DocxContent::paragraphs(AppKitDocxEncoder::encode(document));
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0].runs[0].halfPoints, 3276);
    EXPECT_EQ(paragraphs[0].runs[0].color, QStringLiteral("FFFFFF"));
    EXPECT_EQ(paragraphs[0].leftIndentTwips, 0);
    EXPECT_EQ(paragraphs[1].runs[0].halfPoints, 0);
    EXPECT_TRUE(paragraphs[1].runs[0].color.isEmpty());
}

TEST(AppKitDocxEncoderTest, ConversionsFromTwoThreadsBothSucceed)
{
    StyledDocument document;
    // A long document keeps both conversions busy for longer, which makes it likelier that they
    // overlap.
    for (int line = 0; line < 2000; ++line) {
        document.append(QStringLiteral("Line %1\n").arg(line), TextAttributes::systemFont(13));
    }
    QByteArray first;
    QByteArray second;
    std::thread one([&] { first = AppKitDocxEncoder::encode(document); });
    std::thread two([&] { second = AppKitDocxEncoder::encode(document); });
    // Both threads must be joined before the results are read, since each writes its own
    // QByteArray without a lock. They only read the shared document.
    one.join();
    two.join();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
}

} // namespace
