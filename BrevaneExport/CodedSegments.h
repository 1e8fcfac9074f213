#pragma once

#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Segment.h>

#include <QHash>
#include <QList>
#include <QUuid>

// Looks up the segments that accepted coding points at. Only those are indexed: a project holds far more
// segments than coded excerpts, and an export's memory should grow with the coding, not with the transcripts.
class CodedSegments
{
public:
    CodedSegments() = delete;

    // Where segments repeat an identifier, the first of them is used. The pointers point into `segments`.
    static QHash<QUuid, const Segment *> index(const QList<Segment> &segments,
                                               const QList<CodeAssignment> &assignments);
};
