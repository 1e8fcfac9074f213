/*
 * Checks the docx quotation table by building small projects in memory, formatting them and
 * reading the paragraphs back through DocxContent. The first test fixes the order, the quoted
 * spans and the source lines as one plain text; the second checks indents, run formatting and an
 * empty codebook. External tools add their verdict on the archive only where they are installed.
 */
#include "DocxContent.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/QuoteTableFormatter.h>

#include <gmock/gmock.h>

namespace {

using namespace ExportFixtures;

TEST(QuoteTableFormatterTest, ListsAcceptedQuotationsUnderEveryCodeWithTheirSources)
{
    const Recording beta = recording(QStringLiteral("beta"));
    const Recording upperAlpha = recording(QStringLiteral("Alpha"));
    const Recording lowerAlpha = recording(QStringLiteral("alpha"));
    const Speaker ana = speaker(beta.id, QStringLiteral("Ana"));
    const QUuid goneRecording = newId();

    // 3725.4 seconds is 1 h 2 min 5 s, shown as 1:02:05. Below an hour the form is minutes and
    // seconds, and 59.9 becomes 00:59 because fractions are dropped, not rounded.
    const Segment inBeta = segment(beta.id, ana.id, 3725.4, QStringLiteral("Hello world, \"quoted\"\nline"));
    const Segment inUpper = segment(upperAlpha.id, std::nullopt, 59.9, QStringLiteral("Upper alpha text"));
    // This speaker id matches no speaker passed in, so the source line names the recording alone.
    const Segment inLower = segment(lowerAlpha.id, newId(), 252, QStringLiteral("lower alpha text"));
    const Segment inGone = segment(goneRecording, std::nullopt, 1, QStringLiteral("orphan recording"));
    const Segment notPassed = segment(beta.id, ana.id, 5, QStringLiteral("never given"));

    const Code trust = code(QStringLiteral("Trust"), std::nullopt, QStringLiteral("\n  Belief in others  \n"));
    const Code doubt = code(QStringLiteral("Doubt"), trust.id);
    const Code unused = code(QStringLiteral("Unused"));
    // Ranges are cut to the text: 6 to 100 quotes from "world" to the end, and -3 to 5 quotes
    // "lower". The notPassed segment and the "Not listed" code are not given to the formatter, so
    // their assignments yield nothing. Doubt has only rejected and pending ones and must read as
    // having no quotations.
    const QList<CodeAssignment> assignments = {
        assignment(inBeta, trust, CodeAssignmentStatus::accepted, 0, 5),
        assignment(inUpper, trust),
        assignment(inBeta, trust, CodeAssignmentStatus::accepted, 6, 100),
        assignment(inLower, trust, CodeAssignmentStatus::accepted, -3, 5),
        assignment(inGone, trust),
        assignment(notPassed, trust),
        assignment(inBeta, doubt, CodeAssignmentStatus::rejected),
        assignment(inBeta, doubt, CodeAssignmentStatus::pending),
        assignment(inBeta, code(QStringLiteral("Not listed"))),
    };

    // Codes go in as Unused, Doubt, Trust and must come out as Trust, its child Doubt, then
    // Unused.
    const QByteArray docx
        = QuoteTableFormatter::docx(QStringLiteral("Study"), { unused, doubt, trust }, assignments,
                                    { inBeta, inUpper, inLower, inGone }, { beta, upperAlpha, lowerAlpha }, { ana });
    const QList<DocxContent::Paragraph> paragraphs = DocxContent::paragraphs(docx);
    EXPECT_EQ(DocxContent::plainText(paragraphs),
              QStringLiteral("Study — Coded Quotations\n\n"
                             "Trust\nBelief in others\n\n"
                             "“Upper alpha text”\nAlpha · 00:59\n\n"
                             "“lower”\nalpha · 04:12\n\n"
                             "“Hello”\nAna · beta · 1:02:05\n\n"
                             "“world, \"quoted\"\nline”\n" // a line break in a quotation starts a new paragraph
                             "Ana · beta · 1:02:05\n\n"
                             "“orphan recording”\nUnknown Recording · 00:01\n\n"
                             "Doubt\n\nNo quotations yet.\n\n"
                             "Unused\n\nNo quotations yet.\n"));

    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(docx, true);
    if (report.toolsAvailable) {
        EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    }
}

TEST(QuoteTableFormatterTest, NestedCodesAreIndentedAndAnEmptyCodebookGivesTheTitle)
{
    const Recording interview = recording(QStringLiteral("Interview"));
    const Segment line = segment(interview.id, std::nullopt, 0, QStringLiteral("said"));
    const Code parent = code(QStringLiteral("Parent"));
    const Code child = code(QStringLiteral("Child"), parent.id, QStringLiteral("Defined"));
    const QByteArray docx = QuoteTableFormatter::docx(QStringLiteral("Study"), { child, parent },
                                                      { assignment(line, child) }, { line }, { interview }, {});
    const QList<DocxContent::Paragraph> paragraphs = DocxContent::paragraphs(docx);
    // ASSERT, because the lines below index into the list. The title and a gap come first,
    // Parent's section without quotations fills 2 to 5, and Child has its name at 6, definition at
    // 7, quotation at 9 and source at 10.
    ASSERT_EQ(paragraphs.size(), 12);
    EXPECT_EQ(paragraphs[6].text(), QStringLiteral("Child"));
    for (const int index : { 6, 7, 9, 10 }) {
        // A twip is a twentieth of a point, so 400 is an indent of 20 points.
        EXPECT_EQ(paragraphs[index].leftIndentTwips, 400) << index;
    }
    EXPECT_EQ(paragraphs[8].leftIndentTwips, 0); // the unstyled gap
    // 26 half-points are 13 points.
    EXPECT_EQ(paragraphs[9].runs[0].halfPoints, 26);
    EXPECT_EQ(paragraphs[10].runs[0].color, QStringLiteral("737373"));

    const QByteArray empty = QuoteTableFormatter::docx(QStringLiteral("Study"), {}, {}, {}, {}, {});
    EXPECT_EQ(DocxContent::plainText(DocxContent::paragraphs(empty)), QStringLiteral("Study — Coded Quotations\n"));
}

} // namespace
