/*
 * Renders the codebook as CSV or as a Word document from the same two inputs: the rows of CodeTree
 * and the accepted counts of AcceptedUsage. Usage is counted once before the rows are walked, then
 * looked up by code identifier.
 */
#include "CodebookFormatter.h"

#include "AcceptedUsage.h"
#include "AppKitDocxEncoder.h"
#include "CodeTree.h"
#include "CsvDocument.h"
#include "StyledDocument.h"

#include <BrevaneModel/TextService.h>

QString CodebookFormatter::csv(const QList<Code> &codes, const QList<CodeAssignment> &assignments)
{
    return csv(codes, AcceptedUsage(assignments).counts());
}

QString CodebookFormatter::csv(const QList<Code> &codes, const QHash<QUuid, qint64> &acceptedUsage)
{
    CsvDocument document(QStringLiteral("Code,Definition,Color,Usage Count (Accepted)"));
    for (const CodeTreeRow &row : CodeTree::flattened(codes)) {
        // The values must stay in the order of the header's columns. The fields are passed as
        // views; the temporary strings behind them live until the call returns.
        document.addRecord({ QString(row.depth * 2, u' ') + row.code.name, row.code.definition, row.code.colorHex,
                             QString::number(acceptedUsage.value(row.code.id, 0)) });
    }
    return document.text();
}

QByteArray CodebookFormatter::docx(const QString &projectTitle, const QList<Code> &codes,
                                   const QList<CodeAssignment> &assignments)
{
    const AcceptedUsage usage(assignments);
    StyledDocument document;
    // The first line feed ends the title paragraph, the second makes an empty one as spacing.
    document.append(projectTitle + QStringLiteral(" — Codebook\n\n"), TextAttributes::boldSystemFont(22));
    for (const CodeTreeRow &row : CodeTree::flattened(codes)) {
        document.append(row.code.name + u'\n', TextAttributes::boldSystemFont(16).indentedForDepth(row.depth));
        // Trimmed here, unlike in the CSV, so that a definition of blanks adds no empty paragraph.
        const QString definition = TextService::trimmed(row.code.definition);
        if (!definition.isEmpty()) {
            document.append(definition + u'\n',
                            TextAttributes::italicSystemFont(11).withGrey(0.35).indentedForDepth(row.depth));
        }
        const qint64 count = usage.count(row.code.id);
        // The three values are filled in by one call, so a percent sign inside the colour text is
        // not taken for a placeholder.
        document.append(QStringLiteral("Color: %1 · Used %2 %3 (accepted)\n\n")
                            .arg(row.code.colorHex, QString::number(count),
                                 count == 1 ? QStringLiteral("time") : QStringLiteral("times")),
                        TextAttributes::systemFont(10).withGrey(0.45).indentedForDepth(row.depth));
    }
    return AppKitDocxEncoder::encode(document);
}
