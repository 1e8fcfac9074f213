/*
 * Formats one small codebook as CSV and as DOCX and compares the complete text of both. The
 * fixture's three nested codes and their assignments feed both formats, which share the tree order
 * and the count of accepted uses but treat indentation and definitions differently.
 */
#include "DocxContent.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/CodebookFormatter.h>

#include <gmock/gmock.h>

namespace {

using namespace ExportFixtures;

// Members are initialised in the order they are declared, and later ones use the ids of earlier
// ones, so that order must be kept.
class CodebookFormatterTest : public testing::Test
{
protected:
    Recording interview = recording(QStringLiteral("Interview 1"));
    Segment line = segment(interview.id, std::nullopt, 0, QStringLiteral("text"));
    Code barriers = code(QStringLiteral("Barriers"), std::nullopt, QStringLiteral("  What stands in the way.\n"),
                         QStringLiteral("#ff0000"));
    Code cost = code(QStringLiteral("Cost"), barriers.id, QStringLiteral("Money, \"fees\""));
    // A definition made only of white space separates the formats: CSV keeps it, DOCX leaves the
    // line out.
    Code fees = code(QStringLiteral("Fees"), cost.id, QStringLiteral(" \n  \n"), QStringLiteral("#00FF00"));
    // Listed children first, so the expected output can only come from following the parent links.
    QList<Code> codes = { fees, cost, barriers };
    // Barriers has five assignments but counts 2, because the rejected and pending ones are
    // skipped.
    QList<CodeAssignment> assignments = {
        assignment(line, barriers),
        assignment(line, barriers),
        assignment(line, barriers, CodeAssignmentStatus::rejected),
        assignment(line, barriers, CodeAssignmentStatus::rejected),
        assignment(line, barriers, CodeAssignmentStatus::pending),
        assignment(line, cost),
    };
};

TEST_F(CodebookFormatterTest, CsvListsTheTreeWithAcceptedCounts)
{
    // Depth shows as two spaces per level before the name. Definitions are written untrimmed, and
    // their line breaks, commas and quotes force quoting.
    EXPECT_EQ(CodebookFormatter::csv(codes, assignments),
              QStringLiteral("Code,Definition,Color,Usage Count (Accepted)\r\n"
                             "Barriers,\"  What stands in the way.\n\",#ff0000,2\r\n"
                             "  Cost,\"Money, \"\"fees\"\"\",#3366cc,1\r\n"
                             "    Fees,\" \n  \n\",#00FF00,0"));
    // Assignments whose codes are not listed add no rows, which leaves the header alone.
    EXPECT_EQ(CodebookFormatter::csv({}, assignments), QStringLiteral("Code,Definition,Color,Usage Count (Accepted)"));
}

TEST_F(CodebookFormatterTest, DocxIndentsEntriesAndTrimsDefinitions)
{
    const QByteArray docx = CodebookFormatter::docx(QStringLiteral("Study"), codes, assignments);
    const QList<DocxContent::Paragraph> paragraphs = DocxContent::paragraphs(docx);
    // Definitions are trimmed here, a count of 1 takes the singular "time", and names carry no
    // leading spaces because depth becomes a paragraph indent.
    EXPECT_EQ(DocxContent::plainText(paragraphs),
              QStringLiteral("Study — Codebook\n\n"
                             "Barriers\nWhat stands in the way.\nColor: #ff0000 · Used 2 times (accepted)\n\n"
                             "Cost\nMoney, \"fees\"\nColor: #3366cc · Used 1 time (accepted)\n\n"
                             "Fees\nColor: #00FF00 · Used 0 times (accepted)\n"));

    // The title and its blank line, then Barriers and Cost with four paragraphs each, then Fees
    // with three for want of a definition: 2 + 4 + 4 + 3 = 13.
    ASSERT_EQ(paragraphs.size(), 13);
    EXPECT_EQ(paragraphs[0].runs[0].halfPoints, 44);
    const DocxContent::Paragraph &fees = paragraphs[10];
    EXPECT_EQ(fees.text(), QStringLiteral("Fees"));
    EXPECT_EQ(fees.leftIndentTwips, 800); // depth 2: 40 points
    EXPECT_EQ(paragraphs[11].leftIndentTwips, 800);
    EXPECT_EQ(paragraphs[2].leftIndentTwips, 0);
    // Paragraph 7 is the definition of Cost at depth 1, so it is indented by 20 points, or 400
    // twips.
    const DocxContent::Run definition = paragraphs[7].runs[0];
    EXPECT_TRUE(definition.italic);
    EXPECT_EQ(definition.color, QStringLiteral("595959"));
    EXPECT_EQ(paragraphs[7].leftIndentTwips, 400);

    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(docx, true);
    if (report.toolsAvailable) {
        EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    }
}

TEST_F(CodebookFormatterTest, DocxOfAnEmptyCodebookHoldsTheTitleAlone)
{
    const QByteArray docx = CodebookFormatter::docx(QString(), {}, {});
    // An empty study name still leaves the separator in front of "Codebook".
    EXPECT_EQ(DocxContent::plainText(DocxContent::paragraphs(docx)), QStringLiteral(" — Codebook\n"));
}

} // namespace
