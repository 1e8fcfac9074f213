#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// One quotation as Browse by Code shows it: one coded range, or whole lines of one code coded in a row joined
// into a passage. Derived from the loaded rows, never stored.
struct CodeQuote
{
    // The line next to a quotation, read when the researcher opens its context.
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

    bool operator==(const CodeQuote &) const = default;
};
