#pragma once

#include "CaseNaming.h"

#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>

#include <QUuid>

#include <optional>

// One interview read against one finding: the finding's evidence links that lie in it, by role. A case without
// any link is open: it stays listed, as an invitation to re-read rather than as evidence of absence.
struct ComparisonCase
{
    Recording recording;
    std::optional<InterviewProfile> profile;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;
    // The line of the case's earliest-created link; none for an open case.
    std::optional<QUuid> firstSegmentID;

    QUuid id() const { return recording.id; }
    int evidenceCount() const { return supportCount + complicationCount + contextCount; }
    bool isRepresented() const { return evidenceCount() >= 1; }
    QString caseName() const { return CaseNaming::caseName(recording, profile); }
    std::optional<QString> attributeLine() const { return CaseNaming::attributeLine(profile); }
    CaseNaming::Tint rowTint() const { return CaseNaming::tintOf(supportCount, complicationCount, contextCount); }

    friend bool operator==(const ComparisonCase &, const ComparisonCase &) = default;
};
