#pragma once

#include <BrevaneModel/CodeAssignmentStatus.h>
#include <BrevaneModel/FindingEvidence.h>

#include <QUuid>

#include <optional>

// One evidence link with where the excerpt it cites lies, for reading findings and questions across interviews:
// the excerpt's status, its line and that line's interview, without the line's text or word timings.
struct CaseEvidence
{
    FindingEvidence link;
    // The cited excerpt's status and line; none when the excerpt is gone.
    std::optional<CodeAssignmentStatus> excerptStatus;
    std::optional<QUuid> segmentId;
    // The interview the excerpt lies in; none when the excerpt or its line is gone.
    std::optional<QUuid> recordingId;

    bool operator==(const CaseEvidence &other) const = default;
};
