/*
 * Maps a diarization segment to and from its row by position, so write, read and the `columns`
 * array must keep one order and change together.
 */
#include "DiarizationSegmentRecord.h"

void DiarizationSegmentRecord::write(RowWriter &row, const DiarizationSegment &turn)
{
    row.uuid(turn.id).uuid(turn.recordingId).text(turn.clusterLabel).real(turn.start).real(turn.end);
}

DiarizationSegment DiarizationSegmentRecord::read(RowReader &row)
{
    DiarizationSegment turn;
    turn.id = row.uuid();
    turn.recordingId = row.uuid();
    turn.clusterLabel = row.text();
    turn.start = row.real();
    turn.end = row.real();
    return turn;
}
