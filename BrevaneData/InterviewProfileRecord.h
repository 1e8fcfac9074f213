#pragma once

#include "RecordTable.h"

#include <BrevaneModel/InterviewProfile.h>

#include <array>

// A row of table `interview_profile`, keyed by the recording; the attributes are kept as JSON text in
// `attributesJSON`.
struct InterviewProfileRecord
{
    using Value = InterviewProfile;
    static constexpr const char *table = "interview_profile";
    static constexpr std::array<const char *, 5> columns { "recordingId", "caseLabel", "context", "attributesJSON",
                                                           "updatedAt" };

    static void write(RowWriter &row, const InterviewProfile &profile);
    static InterviewProfile read(RowReader &row);
    static QUuid key(const InterviewProfile &profile) { return profile.recordingId; }
};
