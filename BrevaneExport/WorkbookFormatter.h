#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QByteArray>
#include <QList>
#include <QString>

// The matrices workbook: an XLSX file with the sheets "Codes x Recordings", "Codes x Speakers", "Codebook" and
// "Summary", written from fixed SpreadsheetML templates and generated rows (inline strings, one bold style),
// packed with the stored ZIP writer.
class WorkbookFormatter
{
public:
    WorkbookFormatter() = delete;

    // Throws ExportError only when the workbook cannot be packaged (it would exceed what a ZIP archive holds).
    static QByteArray xlsx(const QString &projectTitle, const QList<Code> &codes,
                           const QList<CodeAssignment> &assignments, const QList<Segment> &segments,
                           const QList<Recording> &recordings, const QList<Speaker> &speakers);

    // Bijective base 26: 1 is A, 26 Z, 27 AA, 703 AAA; 0 or less gives the empty text.
    static QString columnLetter(qint64 column);
};
