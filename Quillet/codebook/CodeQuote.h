#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// One quotation as Browse by Code shows it: one coded range, or whole lines of one code coded in a row joined
// into a passage, with the lines around it. Derived from what the store holds, never stored.
struct CodeQuote
{
    // The line next to a quotation, shown when the researcher opens its context.
    struct Context
    {
        QString text;
        QString speakerName; // empty without a known speaker

        bool operator==(const Context &) const = default;
    };

    QUuid id; // the passage's first code assignment
    QUuid segmentId; // its first line
    QUuid lastSegmentId; // its last line (the first, for a single range)
    QUuid recordingId;
    QString codeName; // empty when the code is not loaded
    QString text;
    QString recordingName;
    QString speakerName; // the passage's one speaker; empty for none or several
    QString timecode;
    // The line before the first line and the line after the last, read with the quotation so that opening its
    // context reads nothing; none at either end of a transcript, or when they could not be read.
    std::optional<Context> previousContext;
    std::optional<Context> nextContext;

    bool operator==(const CodeQuote &) const = default;
};
