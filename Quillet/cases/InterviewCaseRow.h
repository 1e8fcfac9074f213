#pragma once

#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>

#include <optional>

// One interview in the profiles rail: the recording and its stored profile, if it has one yet.
struct InterviewCaseRow
{
    Recording recording;
    std::optional<InterviewProfile> profile;

    QUuid id() const { return recording.id; }
    // The trimmed case label, else the recording's name.
    QString title() const;
    // "No profile yet" without a profile, else the recording's name.
    QString subtitle() const;
    // "1 analytical field", "3 analytical fields"; empty without fields.
    QString fieldCountLine() const;

    friend bool operator==(const InterviewCaseRow &, const InterviewCaseRow &) = default;
};

// Rows are keyed by their interview.
inline QUuid rowKey(const InterviewCaseRow &row)
{
    return row.id();
}
