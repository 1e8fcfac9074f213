/*
 * Checks the CSV writer on three levels: the quoting of a single field, the joining of lines into
 * a document, and a round trip through Python's csv reader. The last shows that another reader
 * recovers the same fields, which comparing fixed strings cannot.
 */
#include "OutsideTools.h"
#include "QtPrinters.h"

#include <BrevaneExport/CsvDocument.h>

#include <gmock/gmock.h>

namespace {

// Pairs a raw value with the exact text expected for it in the file.
struct FieldCase
{
    QString value;
    QString written;
};

TEST(CsvDocumentTest, QuotesOnlyFieldsWithCommaQuoteOrLineBreak)
{
    // Surrounding spaces, tabs and semicolons do not cause quoting. An inner quote is doubled and
    // the field wrapped, so say "hi" ends in three quotes: two for the inner one and one that
    // closes the field.
    const QList<FieldCase> cases = {
        { QStringLiteral("plain text"), QStringLiteral("plain text") },
        { QStringLiteral("  spaced  "), QStringLiteral("  spaced  ") },
        { QString(), QString() },
        { QStringLiteral("a,b"), QStringLiteral("\"a,b\"") },
        { QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"") },
        { QStringLiteral("line\nbreak"), QStringLiteral("\"line\nbreak\"") },
        { QStringLiteral("carriage\rreturn"), QStringLiteral("\"carriage\rreturn\"") },
        { QStringLiteral("tab\tand ; semicolon"), QStringLiteral("tab\tand ; semicolon") },
    };
    for (const FieldCase &row : cases) {
        EXPECT_EQ(CsvDocument::field(row.value), row.written) << row.value.toStdString();
    }
}

TEST(CsvDocumentTest, LinesAreJoinedByCrLfWithNoEndingAfterTheLast)
{
    // The constructor takes the header as finished text, so its commas separate columns and are
    // not quoted.
    CsvDocument empty(QStringLiteral("A,B,C"));
    EXPECT_EQ(empty.text(), QStringLiteral("A,B,C"));

    CsvDocument document(QStringLiteral("A,B,C"));
    document.addRecord({ u"1", u"", u"" });
    document.addRecord(QStringList { QStringLiteral("x,y"), QStringLiteral("\"q\""), QStringLiteral("two\r\nlines") });
    // CR LF goes between lines only, while the one inside the last field is kept within its
    // quotes.
    EXPECT_EQ(document.text(), QStringLiteral("A,B,C\r\n1,,\r\n\"x,y\",\"\"\"q\"\"\",\"two\r\nlines\""));
}

TEST(CsvDocumentTest, HeaderFieldsFromDataAreQuotedLikeRecords)
{
    // Names that come from data may hold commas, so this way of making the header quotes each
    // field by itself.
    CsvDocument document = CsvDocument::withHeaderFields(
        { QStringLiteral("Code"), QStringLiteral("Smith, J."), QStringLiteral("Total") });
    EXPECT_EQ(document.text(), QStringLiteral("Code,\"Smith, J.\",Total"));
}

} // namespace

namespace {

TEST(CsvDocumentTest, PythonCsvReaderGetsEveryFieldBack)
{
    const QStringList fields = { QStringLiteral("a,b"),
                                 QStringLiteral("say \"hi\""),
                                 QStringLiteral("line\nbreak"),
                                 QStringLiteral("two\r\nlines"),
                                 QString(),
                                 QStringLiteral("  spaced  "),
                                 QStringLiteral("Müller — ·") };
    CsvDocument document(QStringLiteral("A,B,C,D,E,F,G"));
    document.addRecord(fields);
    // A second record shows that the first one, with its embedded line breaks, ended where it
    // should.
    document.addRecord(fields);
    const std::optional<QList<QStringList>> records = OutsideTools::csvRecords(document.text());
    // No result means that Python is unavailable, so the test is skipped rather than failed.
    if (!records) {
        GTEST_SKIP() << "/usr/bin/python3 missing";
    }
    // The header and two records make three; a line break inside a field that was read as a record
    // end would raise the count.
    ASSERT_EQ(records->size(), 3);
    EXPECT_EQ(records->at(0), QStringList({ "A", "B", "C", "D", "E", "F", "G" }));
    EXPECT_EQ(records->at(1), fields);
    EXPECT_EQ(records->at(2), fields);
}

} // namespace
