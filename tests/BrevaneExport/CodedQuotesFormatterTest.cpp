/*
 * Checks the full CSV text for coded quotes, where the rows are written as they come, without
 * sorting or filtering by status.
 */
#include "QtPrinters.h"
#include <BrevaneExport/CodedQuotesFormatter.h>

#include <gmock/gmock.h>

namespace {

TEST(CodedQuotesFormatterTest, WritesEveryDecisionInTheGivenOrder)
{
    // Trust comes before Cost and the second row is rejected, so sorting by code or keeping only
    // accepted quotes would show.
    const QList<CodedQuoteRow> rows = {
        CodedQuoteRow { QStringLiteral("Trust"), QStringLiteral("I \"never\" said,\nthat"),
                        QStringLiteral("Interview 3"), QStringLiteral("04:12"), QString(), QStringLiteral("accepted"),
                        QStringLiteral("manual"), std::nullopt },
        CodedQuoteRow { QStringLiteral("Cost"), QStringLiteral("too dear"), QStringLiteral("Unknown Recording"),
                        QStringLiteral("1:02:05"), QStringLiteral("Ana"), QStringLiteral("rejected"),
                        QStringLiteral("aiSuggested"), QStringLiteral("Mentions price, twice") },
    };
    // A missing rationale and an empty speaker both become empty fields, so the first row ends in
    // a comma and every row keeps eight columns.
    EXPECT_EQ(CodedQuotesFormatter::csv(rows),
              QStringLiteral("Code,Quote,Recording,Timecode,Speaker,Status,Source,AI Rationale\r\n"
                             "Trust,\"I \"\"never\"\" said,\nthat\",Interview 3,04:12,,accepted,manual,\r\n"
                             "Cost,too dear,Unknown Recording,1:02:05,Ana,rejected,aiSuggested,"
                             "\"Mentions price, twice\""));
    // Without rows the header stands alone, with no line break after it.
    EXPECT_EQ(CodedQuotesFormatter::csv({}),
              QStringLiteral("Code,Quote,Recording,Timecode,Speaker,Status,Source,AI Rationale"));
}

} // namespace
