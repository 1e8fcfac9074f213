#pragma once

#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Segment.h>

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// One coded excerpt as the analysis screens show it: the assignment with the line it codes. The line comes
// without its word timings (`words` is empty): only the editor and playback need them, and they are most of what
// a line's row holds.
struct Excerpt
{
    CodeAssignment assignment;
    Segment line;

    bool operator==(const Excerpt &other) const = default;
};

// Which excerpts to read; every condition given must hold.
struct ExcerptQuery
{
    // Accepted coding only, the default; pending and rejected suggestions are the editor's.
    bool acceptedOnly = true;
    std::optional<QSet<QUuid>> codeIds;
    std::optional<QSet<QUuid>> assignmentIds;
    std::optional<QUuid> recordingId;
};
