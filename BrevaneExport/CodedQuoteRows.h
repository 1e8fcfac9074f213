#pragma once

#include "CodedQuoteRow.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QList>

// The coding decisions of a project as coded-quote rows, for the audit-trail CSV of the research package.
class CodedQuoteRows
{
public:
    CodedQuoteRows() = delete;

    // One row per assignment of any status whose code and segment are known, sorted by sorted(). The recording
    // reads "Unknown Recording" when it is missing; the speaker is empty without a known speaker. Where a list
    // repeats an identifier, its first row is used.
    static QList<CodedQuoteRow> allDecisions(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                             const QList<Segment> &segments, const QList<Recording> &recordings,
                                             const QList<Speaker> &speakers);

    // A stable order in two stages: by code name (localized, case-insensitive); then, within each run of rows
    // whose code names are the same text (canonically equivalent), by recording name. Names that differ only in
    // letter case stay in the order given, so the order never depends on how the sort compares them.
    static void sort(QList<CodedQuoteRow> &rows);
};
