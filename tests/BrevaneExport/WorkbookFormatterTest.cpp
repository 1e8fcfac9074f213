/*
 * Feeds small in-memory projects to WorkbookFormatter::xlsx and compares the XML of single package
 * members with strings assembled here. The text, number and row helpers spell out one cell or row
 * as the formatter is expected to write it, so an expectation reads as a grid of references and
 * values. member() pulls one part out of the package, and expectOutsideToolsAccept() passes the
 * same bytes to external checkers. Comparison is by exact text, so a change of indentation or
 * attribute order fails a test even where the XML means the same.
 */
#include "DocxContent.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/WorkbookFormatter.h>

#include <gmock/gmock.h>

namespace {

using namespace ExportFixtures;

// The pane element freezes the header: ySplit="1" holds row 1 in place and A2 is the first cell
// that scrolls. The string stops right after the sheetData tag, without a line break, because the
// first row element follows directly.
const QString sheetOpening
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
                     "  <sheetViews>\n"
                     "    <sheetView workbookViewId=\"0\">\n"
                     "      <pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>\n"
                     "    </sheetView>\n"
                     "  </sheetViews>\n"
                     "  <sheetData>");
const QString sheetClosing = QStringLiteral("</sheetData>\n</worksheet>");

// The value goes in as given, so the caller passes text that is already escaped, such as
// "R&amp;D". The helper never adds xml:space, so cells with outer spaces have to be written out in
// full by the test.
QString text(const QString &reference, const QString &value, bool bold = false)
{
    // The three-argument arg() replaces all markers in one pass, so a percent sign in the value is
    // not taken for a marker.
    return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"%2><is><t>%3</t></is></c>")
        .arg(reference, bold ? QStringLiteral(" s=\"1\"") : QString(), value);
}

// Carries no t attribute, since a cell without one is numeric. With bold, number("C2", 0, true)
// gives <c r="C2" s="1"><v>0</v></c>.
QString number(const QString &reference, qint64 value, bool bold = false)
{
    return QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>")
        .arg(reference, bold ? QStringLiteral(" s=\"1\"") : QString(), QString::number(value));
}

QString row(int index, const QStringList &cells)
{
    // Only the opening tag goes through arg(). The cells are appended afterwards, so their
    // contents cannot be mistaken for markers.
    return QStringLiteral("<row r=\"%1\">").arg(index) + cells.join(QString()) + QStringLiteral("</row>");
}

QString member(const QByteArray &xlsx, const QString &name)
{
    // A name that is not in the package yields an empty string, so a missing member shows up as a
    // failed comparison and not as a crash.
    return QString::fromUtf8(DocxContent::storedMembers(xlsx).value(name));
}

void expectOutsideToolsAccept(const QByteArray &xlsx)
{
    const OutsideTools::ArchiveReport report = OutsideTools::checkArchive(xlsx, true);
    // Without the tools this returns quietly and the calling test still passes, so a green run on
    // such a machine says nothing about outside readers.
    if (!report.toolsAvailable) {
        return;
    }
    EXPECT_THAT(report.problems, testing::IsEmpty()) << report.problems.join(u'\n').toStdString();
    // The list is compared in order, so moving a member inside the archive fails here too. An
    // empty project has to produce the same nine members.
    EXPECT_EQ(report.memberNames,
              QStringList({ "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                            "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                            "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml" }));
}

TEST(WorkbookFormatterTest, ColumnLettersAreBijectiveBase26)
{
    // There is no digit for zero in this numbering, so 26 is Z and 27 is AA, and columns below 1
    // give an empty string. For 16384: 24*676 + 6*26 + 4 gives X, F, D, the last column Excel
    // supports.
    const QList<std::pair<qint64, const char *>> cases
        = { { 0, "" },    { -4, "" },   { 1, "A" },    { 26, "Z" },    { 27, "AA" },
            { 52, "AZ" }, { 53, "BA" }, { 702, "ZZ" }, { 703, "AAA" }, { 16384, "XFD" } };
    for (const auto &[column, letters] : cases) {
        EXPECT_EQ(WorkbookFormatter::columnLetter(column), QLatin1String(letters)) << column;
    }
}

TEST(WorkbookFormatterTest, SheetsHoldTheMatricesCodebookAndSummaryCellByCell)
{
    const Recording interview = recording(QStringLiteral("Interview 1"));
    const Speaker ana = speaker(interview.id, QStringLiteral("Ana"));
    const Segment spoken = segment(interview.id, ana.id, 0, QStringLiteral("spoken"));
    const Segment silent = segment(interview.id, std::nullopt, 5, QStringLiteral("no speaker"));
    // The name and definition carry an ampersand, angle brackets, quotes and a line break, to show
    // which of them get escaped in cell text.
    const Code barriers = code(QStringLiteral("R&D <costs>"), std::nullopt, QStringLiteral("Say \"why\"\nplease"));
    const Code cost = code(QStringLiteral("Cost"), barriers.id, QString(), QStringLiteral("#00ff00"));
    // Two assignments count for the child code. The parent's only one is rejected, so its own
    // count must stay 0.
    const QList<CodeAssignment> assignments = { assignment(spoken, cost), assignment(silent, cost),
                                                assignment(spoken, barriers, CodeAssignmentStatus::rejected) };

    // The child code is passed before its parent, yet the sheets must list the parent first with
    // the child indented below it.
    const QByteArray xlsx = WorkbookFormatter::xlsx(QStringLiteral(" Study "), { cost, barriers }, assignments,
                                                    { spoken, silent }, { interview }, { ana });

    // Row 2 is the parent with 0, row 3 the child with 2, and row 4 the subtotal 0 + 2. The last
    // row must say 2 and not 4, because subtotals are not added again. The child's row is spelled
    // out since its two leading spaces need xml:space="preserve".
    EXPECT_EQ(member(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")),
              sheetOpening + row(1, { text("A1", "Code"), text("B1", "Interview 1"), text("C1", "Total") })
                  + row(2, { text("A2", "R&amp;D &lt;costs&gt;"), number("B2", 0), number("C2", 0, true) })
                  + QStringLiteral("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  Cost"
                                   "</t></is></c>")
                  + number("B3", 2) + number("C3", 2, true) + QStringLiteral("</row>")
                  + row(4,
                        { QStringLiteral("<c r=\"A4\" t=\"inlineStr\"><is><t>Subtotal: R&amp;D &lt;costs&gt;</t>"
                                         "</is></c>"),
                          number("B4", 2), number("C4", 2, true) })
                  + row(5, { text("A5", "Total", true), number("B5", 2, true), number("C5", 2, true) }) + sheetClosing);

    const QString bySpeaker = member(xlsx, QStringLiteral("xl/worksheets/sheet2.xml"));
    // The segment without a speaker gets a column of its own, placed after the named speakers and
    // before the total.
    EXPECT_THAT(bySpeaker.toStdString(),
                testing::HasSubstr(
                    row(1, { text("A1", "Code"), text("B1", "Ana"), text("C1", "(No speaker)"), text("D1", "Total") })
                        .toStdString()));

    // Quotes and the line break stay as they are in element text. An empty definition still
    // produces a cell, and the codebook ends without a subtotal or total row.
    EXPECT_EQ(member(xlsx, QStringLiteral("xl/worksheets/sheet3.xml")),
              sheetOpening
                  + row(1,
                        { text("A1", "Code"), text("B1", "Definition"), text("C1", "Color"),
                          text("D1", "Usage Count (Accepted)") })
                  + row(2,
                        { text("A2", "R&amp;D &lt;costs&gt;"), text("B2", "Say \"why\"\nplease"), text("C2", "#3366cc"),
                          number("D2", 0) })
                  + QStringLiteral("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  Cost"
                                   "</t></is></c>")
                  + text("B3", "") + text("C3", "#00ff00") + number("D3", 2) + QStringLiteral("</row>") + sheetClosing);

    // The spaces around the project name survive, and the rejected assignment is left out of the
    // accepted count: 2 of 3.
    EXPECT_EQ(member(xlsx, QStringLiteral("xl/worksheets/sheet4.xml")),
              sheetOpening + row(1, { text("A1", "Field"), text("B1", "Value") })
                  + row(2,
                        { text("A2", "Project"),
                          QStringLiteral("<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> Study </t>"
                                         "</is></c>") })
                  + row(3, { text("A3", "Total Codes"), number("B3", 2) })
                  + row(4, { text("A4", "Total Accepted Coding Actions"), number("B4", 2) })
                  + row(5, { text("A5", "Total Recordings"), number("B5", 1) })
                  + row(6, { text("A6", "Total Speakers"), number("B6", 1) }) + sheetClosing);

    EXPECT_EQ(member(xlsx, QStringLiteral("xl/workbook.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
                             "  <sheets>\n"
                             "    <sheet name=\"Codes x Recordings\" sheetId=\"1\" r:id=\"rId1\"/>\n"
                             "    <sheet name=\"Codes x Speakers\" sheetId=\"2\" r:id=\"rId2\"/>\n"
                             "    <sheet name=\"Codebook\" sheetId=\"3\" r:id=\"rId3\"/>\n"
                             "    <sheet name=\"Summary\" sheetId=\"4\" r:id=\"rId4\"/>\n"
                             "  </sheets>\n"
                             "</workbook>"));
    expectOutsideToolsAccept(xlsx);
}

TEST(WorkbookFormatterTest, EmptyProjectHasHeaderAndTotalRowsOnly)
{
    const QByteArray xlsx = WorkbookFormatter::xlsx(QStringLiteral("Empty"), {}, {}, {}, {}, {});
    // Both matrices must come out identical: with nothing assigned there is no "(No speaker)"
    // column either, so the total moves up to column B.
    const QString matrix = sheetOpening + row(1, { text("A1", "Code"), text("B1", "Total") })
        + row(2, { text("A2", "Total", true), number("B2", 0, true) }) + sheetClosing;
    EXPECT_EQ(member(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")), matrix);
    EXPECT_EQ(member(xlsx, QStringLiteral("xl/worksheets/sheet2.xml")), matrix);
    EXPECT_EQ(member(xlsx, QStringLiteral("xl/worksheets/sheet3.xml")),
              sheetOpening
                  + row(1,
                        { text("A1", "Code"), text("B1", "Definition"), text("C1", "Color"),
                          text("D1", "Usage Count (Accepted)") })
                  + sheetClosing);
    const QString summary = member(xlsx, QStringLiteral("xl/worksheets/sheet4.xml"));
    // The four zeros are the codes, accepted actions, recordings and speakers.
    EXPECT_EQ(summary.count(QStringLiteral("<v>0</v>")), 4);
    EXPECT_FALSE(summary.contains(QStringLiteral("s=\"1\"")));
    expectOutsideToolsAccept(xlsx);
}

TEST(WorkbookFormatterTest, TwentyFiveRecordingsPutTheRowTotalsInColumnAA)
{
    QList<Recording> recordings;
    for (int index = 0; index < 25; ++index) {
        // The names run from "Interview 10" to "Interview 34", all with two digits, so sorting
        // them as text would not move the last one.
        recordings << recording(QStringLiteral("Interview %1").arg(index + 10));
    }
    const Code trust = code(QStringLiteral("Trust"));
    // Column A holds the code names, so 25 recordings fill B to Z and the last one lands in Z. The
    // total is column 27, AA, where the letters first grow to two.
    const Segment line = segment(recordings.last().id, std::nullopt, 0, QStringLiteral("x"));
    const QByteArray xlsx = WorkbookFormatter::xlsx(QStringLiteral("Wide"), { trust }, { assignment(line, trust) },
                                                    { line }, recordings, {});
    const QString sheet = member(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_THAT(sheet.toStdString(), testing::HasSubstr(text("AA1", "Total").toStdString()));
    EXPECT_THAT(sheet.toStdString(), testing::HasSubstr((number("Z2", 1) + number("AA2", 1, true)).toStdString()));
    EXPECT_THAT(sheet.toStdString(), testing::HasSubstr(number("AA3", 1, true).toStdString()));
}

TEST(WorkbookFormatterTest, CharactersXmlForbidsAreDroppedSoTheWorkbookStaysReadable)
{
    // XML 1.0 allows only tab, line feed and carriage return below U+0020, and neither a lone
    // surrogate nor U+FFFF.
    const Code pasted = code(QStringLiteral("Pasted\vname") + QChar(0xD800), std::nullopt,
                             QStringLiteral("bell\x07 and form feed\f") + QChar(0xFFFF));
    const QByteArray xlsx = WorkbookFormatter::xlsx(QStringLiteral("\x01Title "), { pasted }, {}, {}, {}, {});
    EXPECT_THAT(member(xlsx, QStringLiteral("xl/worksheets/sheet3.xml")).toStdString(),
                testing::HasSubstr((text("A2", "Pastedname") + text("B2", "bell and form feed")).toStdString()));
    // The control character in front is gone but the trailing space remains, so the cell still
    // needs xml:space="preserve".
    EXPECT_THAT(member(xlsx, QStringLiteral("xl/worksheets/sheet4.xml")).toStdString(),
                testing::HasSubstr("<t xml:space=\"preserve\">Title </t>"));
    expectOutsideToolsAccept(xlsx);
}

} // namespace
