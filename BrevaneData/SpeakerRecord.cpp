/*
 * Moves a speaker between its struct and its row; read consumes the five columns in the order
 * write binds them, which is the header's.
 */
#include "SpeakerRecord.h"

void SpeakerRecord::write(RowWriter &row, const Speaker &speaker)
{
    row.uuid(speaker.id)
        .uuid(speaker.recordingId)
        .text(speaker.clusterLabel)
        .text(speaker.displayName)
        .text(speaker.colorHex);
}

Speaker SpeakerRecord::read(RowReader &row)
{
    Speaker speaker;
    speaker.id = row.uuid();
    speaker.recordingId = row.uuid();
    speaker.clusterLabel = row.text();
    speaker.displayName = row.text();
    speaker.colorHex = row.text();
    return speaker;
}
