#pragma once

#include "ExportsData.h"

#include <QString>

// What the two scope options make of the project the exports screen holds: the codes, recordings and speakers an
// export covers, the counts the summary shows and the start of each file a card previews. Derived from the held
// rows alone, off the GUI thread.
struct ExportScope
{
    // With "unused codes" off, only codes with an accepted assignment (their parents are not kept for them).
    QList<Code> codes;
    // With "uncoded sources" off, only those holding an accepted assignment of a scoped code on a stored line.
    QList<Recording> recordings;
    QList<Speaker> speakers;
    // Assignments of scoped codes, whatever their status; the accepted ones among them.
    qint64 assignmentCount = 0;
    qint64 acceptedQuoteCount = 0;
    // Accepted assignments of the whole project, whatever the scope.
    qint64 projectAcceptedQuoteCount = 0;

    QString codebookPreview;
    QString matrixByRecordingPreview;
    QString matrixBySpeakerPreview;
    QString quoteTablePreview;

    static ExportScope derive(const ExportsData &data, bool includeUnusedCodes, bool includeUncodedSources);
    // How many preview lines the quote table shows; the data holds that many first quotes.
    static constexpr int quotePreviewLines = 4;
    // The first lines of a CSV (empty lines dropped, so CR LF gives no blank lines) and "… +N more rows".
    static QString previewCSV(const QString &text, int maxLines);
};
