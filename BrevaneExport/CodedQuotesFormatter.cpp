/*
 * Maps each coded-quote row to one CSV record, keeping the given order.
 */
#include "CodedQuotesFormatter.h"

#include "CsvDocument.h"

QString CodedQuotesFormatter::csv(const QList<CodedQuoteRow> &rows)
{
    CsvDocument document(QStringLiteral("Code,Quote,Recording,Timecode,Speaker,Status,Source,AI Rationale"));
    for (const CodedQuoteRow &row : rows) {
        // The values follow the header's column order; a missing rationale becomes an empty field,
        // so the column count stays the same.
        document.addRecord({ row.codeName, row.quoteText, row.recordingName, row.timecode, row.speakerName, row.status,
                             row.source, row.aiRationale ? QStringView(*row.aiRationale) : QStringView() });
    }
    return document.text();
}
