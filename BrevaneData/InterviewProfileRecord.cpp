/*
 * Maps an interview profile to a row and back by position, so both methods must follow the order
 * of the header's `columns`.
 */
#include "InterviewProfileRecord.h"

void InterviewProfileRecord::write(RowWriter &row, const InterviewProfile &profile)
{
    row.uuid(profile.recordingId)
        .text(profile.caseLabel)
        .text(profile.context)
        .utf8(InterviewAttribute::encodeList(profile.attributes))
        .date(profile.updatedAt);
}

InterviewProfile InterviewProfileRecord::read(RowReader &row)
{
    InterviewProfile profile;
    profile.recordingId = row.uuid();
    profile.caseLabel = row.text();
    profile.context = row.text();
    // Undoes encodeList, whose result write() stored as UTF-8 text.
    profile.attributes = row.json(&InterviewAttribute::decodeList);
    profile.updatedAt = row.date();
    return profile;
}
