#pragma once

#include <QString>

#include <optional>

// One line of the coded-quotes CSV: one coding decision with its quote and where it was said. The export
// actions and Browse by Code build the rows; the formatter writes them in the order given.
struct CodedQuoteRow
{
    QString codeName;
    QString quoteText;
    QString recordingName; // "Unknown Recording" when the recording is not known to the builder
    QString timecode; // the short timecode of the segment's start
    QString speakerName; // empty without a known speaker
    QString status; // "accepted", "rejected" or "pending"
    QString source; // "manual", "aiSuggested", or empty for rows built from accepted quotations
    std::optional<QString> aiRationale;

    bool operator==(const CodedQuoteRow &) const = default;
};
