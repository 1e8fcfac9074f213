/*
 * Builds an XLSX package in memory from a project's codes, assignments, recordings and speakers.
 * Data passes through three stages: a row builder turns model objects into rows of text and number
 * cells, worksheetXml() renders those rows as one sheet's XML, and the ZIP writer stores the
 * result under its part name. The fixed parts and the generated sheets depend on each other
 * through part names, relationship ids and style indexes, so adding or renaming a sheet means
 * changing several constants and xlsx() together.
 */
#include "WorkbookFormatter.h"

#include "AcceptedUsage.h"
#include "CodeTree.h"
#include "MinimalZipWriter.h"
#include "ThemeMatrixFormatter.h"
#include "XmlText.h"

#include <numeric>
#include <variant>

namespace {

// Written as an inline string in the sheet itself, so the package needs no shared strings part.
struct TextCell
{
    QString text;
    // Selects cell format 1 of stylesXml. When false, no s attribute is written and the cell falls
    // back to format 0.
    bool bold = false;
};

// Written as a bare value without a type attribute, which SpreadsheetML reads as a number, so
// spreadsheet programs can calculate with it.
struct NumberCell
{
    qint64 value = 0;
    bool bold = false;
};

using SheetCell = std::variant<TextCell, NumberCell>;
using SheetRow = QList<SheetCell>;

// The Default for "xml" gives only a generic type, so the workbook, the styles and each sheet need
// an Override of their own. A part name here has a leading slash, but is otherwise the path passed
// to addFile() in xlsx().
const char contentTypesXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
      "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
      "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
      "  <Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>\n"
      "  <Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>\n"
      "  <Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n"
      "  <Override PartName=\"/xl/worksheets/sheet2.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n"
      "  <Override PartName=\"/xl/worksheets/sheet3.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n"
      "  <Override PartName=\"/xl/worksheets/sheet4.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>\n"
      "</Types>";

// The entry point of the package: a reader follows this relationship to find the workbook part.
// The target is relative to the package root.
const char packageRelationshipsXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      "  <Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/>\n"
      "</Relationships>";

// The order of the sheet elements is the order of the tabs. Each r:id must match an Id in
// workbookRelationshipsXml, which leads on to the sheet's part.
const char workbookXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
                           "  <sheets>\n"
                           "    <sheet name=\"Codes x Recordings\" sheetId=\"1\" r:id=\"rId1\"/>\n"
                           "    <sheet name=\"Codes x Speakers\" sheetId=\"2\" r:id=\"rId2\"/>\n"
                           "    <sheet name=\"Codebook\" sheetId=\"3\" r:id=\"rId3\"/>\n"
                           "    <sheet name=\"Summary\" sheetId=\"4\" r:id=\"rId4\"/>\n"
                           "  </sheets>\n"
                           "</workbook>";

// Targets are relative to the xl folder. The styles relationship is found by its type, so no
// element in workbookXml mentions rId5.
const char workbookRelationshipsXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
      "  <Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/>\n"
      "  <Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet2.xml\"/>\n"
      "  <Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet3.xml\"/>\n"
      "  <Relationship Id=\"rId4\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet4.xml\"/>\n"
      "  <Relationship Id=\"rId5\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>\n"
      "</Relationships>";

// The s attribute of a cell is a zero-based index into cellXfs: 0 is the regular font and 1 the
// bold one through fontId 1. Inserting a format before these would restyle the cells
// appendRowXml() writes. The count attributes have to follow the number of children.
const char stylesXml[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
      "  <fonts count=\"2\">\n"
      "    <font><sz val=\"11\"/><name val=\"Calibri\"/></font>\n"
      "    <font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>\n"
      "  </fonts>\n"
      "  <fills count=\"2\">\n"
      "    <fill><patternFill patternType=\"none\"/></fill>\n"
      "    <fill><patternFill patternType=\"gray125\"/></fill>\n"
      "  </fills>\n"
      "  <borders count=\"1\">\n"
      "    <border><left/><right/><top/><bottom/><diagonal/></border>\n"
      "  </borders>\n"
      "  <cellStyleXfs count=\"1\">\n"
      "    <xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>\n"
      "  </cellStyleXfs>\n"
      "  <cellXfs count=\"2\">\n"
      "    <xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>\n"
      "    <xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>\n"
      "  </cellXfs>\n"
      "</styleSheet>";

// The first row of every sheet stays visible while scrolling.
const char worksheetOpening[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
      "  <sheetViews>\n"
      "    <sheetView workbookViewId=\"0\">\n"
      "      <pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>\n"
      "    </sheetView>\n"
      "  </sheetViews>\n"
      "  <sheetData>";
// Closes the sheetData element that worksheetOpening leaves open for the generated rows.
const char worksheetClosing[] = "</sheetData>\n</worksheet>";

// The qint64 start value sets the type std::accumulate adds in; a plain 0 would add in int and
// could cut off large totals. An empty list gives 0.
qint64 sum(const QList<qint64> &values)
{
    return std::accumulate(values.begin(), values.end(), qint64(0));
}

// Tells whether a text needs xml:space="preserve", without which a reader may trim the spaces at
// its ends. The empty test comes first because front() and back() need at least one character.
bool hasEdgeWhitespace(QStringView text)
{
    return !text.isEmpty() && (text.front() == u' ' || text.back() == u' ');
}

// Appends one row element. The row number counts from 1, and the letter cache is shared by all
// rows of a sheet so that each column's letters are worked out once.
void appendRowXml(QString &xml, qint64 rowNumber, const SheetRow &cells, QStringList &letterCache)
{
    const QString number = QString::number(rowNumber);
    xml += QStringLiteral("<row r=\"") + number + QStringLiteral("\">");
    for (qsizetype index = 0; index < cells.size(); ++index) {
        // Extends the cache just far enough for this cell, so a row wider than those before it
        // works too. Index 0 is column 1, hence the + 1: an empty cache first receives "A".
        while (letterCache.size() <= index) {
            letterCache << WorkbookFormatter::columnLetter(letterCache.size() + 1);
        }
        // Index 2 in row 5 gives the reference "C5".
        const QString reference = letterCache.at(index) + number;
        if (const auto *numberCell = std::get_if<NumberCell>(&cells.at(index))) {
            xml += QStringLiteral("<c r=\"") + reference
                + (numberCell->bold ? QStringLiteral("\" s=\"1\"><v>") : QStringLiteral("\"><v>"))
                + QString::number(numberCell->value) + QStringLiteral("</v></c>");
            continue;
        }
        const auto &textCell = std::get<TextCell>(cells.at(index));
        // Characters XML cannot carry are dropped first, so the preserve test sees the text that is written.
        const QString text = XmlText::sanitized(textCell.text);
        xml += QStringLiteral("<c r=\"") + reference
            + (textCell.bold ? QStringLiteral("\" t=\"inlineStr\" s=\"1\"><is>")
                             : QStringLiteral("\" t=\"inlineStr\"><is>"))
            + (hasEdgeWhitespace(text) ? QStringLiteral("<t xml:space=\"preserve\">") : QStringLiteral("<t>"));
        // Filtering again inside appendEscaped() changes nothing in text that is already
        // sanitized; the call is needed for the entities.
        XmlText::appendEscaped(xml, text);
        xml += QStringLiteral("</t></is></c>");
    }
    xml += QStringLiteral("</row>");
}

// Renders a whole sheet. The reserved size is only an estimate that saves reallocations; longer
// content still grows the string.
QByteArray worksheetXml(const QList<SheetRow> &rows)
{
    QString xml;
    xml.reserve(1024 + rows.size() * 256);
    xml += QLatin1String(worksheetOpening);
    QStringList letterCache;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        appendRowXml(xml, index + 1, rows.at(index), letterCache);
    }
    xml += QLatin1String(worksheetClosing);
    return xml.toUtf8();
}

// Lays out a grid as a header row, one row per line and a closing row of totals, so three lines
// give five rows. Bold marks the totals, not the header.
QList<SheetRow> matrixSheetRows(const ThemeMatrixFormatter::Grid &grid)
{
    QList<SheetRow> rows;
    rows.reserve(grid.lines.size() + 2);

    SheetRow header { TextCell { QStringLiteral("Code") } };
    for (const QString &columnHeader : grid.columnHeaders) {
        header.append(TextCell { columnHeader });
    }
    header.append(TextCell { QStringLiteral("Total") });
    rows.append(header);

    for (const ThemeMatrixFormatter::MatrixLine &line : grid.lines) {
        SheetRow row { TextCell { line.name } };
        row.reserve(line.counts.size() + 2);
        for (const qint64 count : line.counts) {
            row.append(NumberCell { count });
        }
        // The row total is stored as a computed number, not a formula, so it does not follow later
        // edits in the spreadsheet.
        row.append(NumberCell { sum(line.counts), true });
        rows.append(row);
    }

    const QList<qint64> totals = ThemeMatrixFormatter::columnTotals(grid);
    SheetRow last { TextCell { QStringLiteral("Total"), true } };
    for (const qint64 total : totals) {
        last.append(NumberCell { total, true });
    }
    // The corner cell adds up the column totals under the "Total" column that the header ends
    // with.
    last.append(NumberCell { sum(totals), true });
    rows.append(last);
    return rows;
}

// Lists the codes in the order CodeTree::flattened() returns them and shows nesting by indentation
// in the name.
QList<SheetRow> codebookSheetRows(const QList<Code> &codes, const QList<CodeAssignment> &assignments)
{
    const AcceptedUsage usage(assignments);
    QList<SheetRow> rows { SheetRow { TextCell { QStringLiteral("Code") }, TextCell { QStringLiteral("Definition") },
                                      TextCell { QStringLiteral("Color") },
                                      TextCell { QStringLiteral("Usage Count (Accepted)") } } };
    for (const CodeTreeRow &row : CodeTree::flattened(codes)) {
        // Two spaces per level: a depth of 2 puts four spaces before the name. They survive in the
        // file because hasEdgeWhitespace() makes the cell preserve them.
        rows.append(SheetRow { TextCell { QString(row.depth * 2, u' ') + row.code.name },
                               TextCell { row.code.definition }, TextCell { row.code.colorHex },
                               NumberCell { usage.count(row.code.id) } });
    }
    return rows;
}

QList<SheetRow> summarySheetRows(const QString &projectTitle, const QList<Code> &codes,
                                 const QList<CodeAssignment> &assignments, const QList<Recording> &recordings,
                                 const QList<Speaker> &speakers)
{
    // Counts accepted assignments directly, whichever code they belong to; the other totals below
    // are plain list sizes.
    const auto acceptedCount = std::count_if(assignments.begin(), assignments.end(), [](const CodeAssignment &item) {
        return item.status == CodeAssignmentStatus::accepted;
    });
    return {
        SheetRow { TextCell { QStringLiteral("Field") }, TextCell { QStringLiteral("Value") } },
        SheetRow { TextCell { QStringLiteral("Project") }, TextCell { projectTitle } },
        SheetRow { TextCell { QStringLiteral("Total Codes") }, NumberCell { codes.size() } },
        SheetRow { TextCell { QStringLiteral("Total Accepted Coding Actions") }, NumberCell { qint64(acceptedCount) } },
        SheetRow { TextCell { QStringLiteral("Total Recordings") }, NumberCell { recordings.size() } },
        SheetRow { TextCell { QStringLiteral("Total Speakers") }, NumberCell { speakers.size() } },
    };
}

} // namespace

// Takes the letters from last to first, which is why each is prepended. Letters have no zero
// digit, so 1 is subtracted before both the remainder and the division. For 52, 51 % 26 is 25,
// giving Z, and 51 / 26 leaves 1, giving A: the result is "AZ".
QString WorkbookFormatter::columnLetter(qint64 column)
{
    QString letters;
    while (column > 0) {
        letters.prepend(QChar(u'A' + char16_t((column - 1) % 26)));
        column = (column - 1) / 26;
    }
    return letters;
}

// Adds the fixed parts and then the four sheets, whose numbers must match the sheet order and
// titles in workbookXml: sheet1 holds recordings, sheet2 speakers, sheet3 the codebook and sheet4
// the summary.
QByteArray WorkbookFormatter::xlsx(const QString &projectTitle, const QList<Code> &codes,
                                   const QList<CodeAssignment> &assignments, const QList<Segment> &segments,
                                   const QList<Recording> &recordings, const QList<Speaker> &speakers)
{
    MinimalZipWriter writer;
    writer.addFile(QStringLiteral("[Content_Types].xml"), QByteArray(contentTypesXml));
    writer.addFile(QStringLiteral("_rels/.rels"), QByteArray(packageRelationshipsXml));
    writer.addFile(QStringLiteral("xl/workbook.xml"), QByteArray(workbookXml));
    writer.addFile(QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(workbookRelationshipsXml));
    writer.addFile(QStringLiteral("xl/styles.xml"), QByteArray(stylesXml));
    // One sheet at a time, so only one sheet's text is held besides the archive.
    writer.addFile(QStringLiteral("xl/worksheets/sheet1.xml"),
                   worksheetXml(matrixSheetRows(
                       ThemeMatrixFormatter::codeByRecordingGrid(codes, assignments, segments, recordings))));
    writer.addFile(
        QStringLiteral("xl/worksheets/sheet2.xml"),
        worksheetXml(matrixSheetRows(ThemeMatrixFormatter::codeBySpeakerGrid(codes, assignments, segments, speakers))));
    writer.addFile(QStringLiteral("xl/worksheets/sheet3.xml"), worksheetXml(codebookSheetRows(codes, assignments)));
    writer.addFile(QStringLiteral("xl/worksheets/sheet4.xml"),
                   worksheetXml(summarySheetRows(projectTitle, codes, assignments, recordings, speakers)));
    return writer.finalize();
}
