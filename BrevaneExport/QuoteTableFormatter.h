#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QByteArray>
#include <QList>
#include <QString>

// The quotation table: every code of the codebook in code-tree order with its accepted quotations, each with
// its source line (speaker · recording · timecode). Missing data never fails it: an unknown recording reads
// "Unknown Recording", an unknown speaker is left out, a decision whose segment is missing is skipped.
class QuoteTableFormatter
{
public:
    QuoteTableFormatter() = delete;

    // Throws ExportError when the document cannot be packaged.
    static QByteArray docx(const QString &projectTitle, const QList<Code> &codes,
                           const QList<CodeAssignment> &assignments, const QList<Segment> &segments,
                           const QList<Recording> &recordings, const QList<Speaker> &speakers);
};
