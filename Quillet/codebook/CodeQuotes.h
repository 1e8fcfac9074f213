#pragma once

#include "CodeQuote.h"

#include <BrevaneData/Excerpt.h>
#include <BrevaneExport/CodedQuoteRow.h>
#include <BrevaneModel/Code.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Speaker.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

class BrevaneDatabase;

// The quotations of Browse by Code and its exports, read from the store on the job runner: only the excerpts of
// the codes asked for with their lines, each line's place in its recording, the names around them and, for the
// screen, the lines before and after each quotation. Never the corpus, never a line's word timings.
class CodeQuotes
{
public:
    CodeQuotes() = delete;

    // The accepted quotations of the codes, in the screen's order: recordings by name (a recording that is gone
    // last), lines in reading order; whole lines of one code in a row joined into one passage. Without the lines
    // around them.
    static QList<CodeQuote> read(const BrevaneDatabase &store, const QSet<QUuid> &codeIds);
    // The same quotations with the line before each and the line after it. Without them (the lines around are a
    // reading aid) when they cannot be read.
    static QList<CodeQuote> withContexts(const BrevaneDatabase &store, QList<CodeQuote> quotes);
    // The same from rows already read; `lineNumbers` holds each line's place in its recording (see
    // BrevaneDatabase::fetchLineNumbers).
    static QList<CodeQuote> build(const QList<Excerpt> &excerpts, const QHash<QUuid, qint64> &lineNumbers,
                                  const QList<Code> &codes, const QList<Recording> &recordings,
                                  const QList<Speaker> &speakers);

    // Quotations as the selected code's export writes them.
    static QList<CodedQuoteRow> exportRows(const QList<CodeQuote> &quotes);
    // The whole project's coding, every status and source, as the audit trail export writes it.
    static QList<CodedQuoteRow> readAuditTrail(const BrevaneDatabase &store);
    // The same from rows already read: `excerpts` of every status; coding whose code is not among `codes` is left
    // out.
    static QList<CodedQuoteRow> auditTrailRows(const QList<Code> &codes, const QList<Excerpt> &excerpts,
                                               const QList<Recording> &recordings, const QList<Speaker> &speakers);
};
