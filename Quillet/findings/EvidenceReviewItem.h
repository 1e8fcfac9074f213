#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QString>
#include <QUuid>

#include <optional>

// One accepted coded excerpt resolved against its segment, recording and code (all three present), as the evidence
// review queue and the attach sheet show it.
struct EvidenceReviewItem
{
    CodeAssignment assignment;
    Segment segment;
    Recording recording;
    std::optional<Speaker> speaker;
    Code code;
    std::optional<QString> caseLabel;

    QUuid id() const { return assignment.id; }
    // The coded range, trimmed; the whole trimmed line when the range quotes nothing.
    QString excerpt() const;
    QString sourceLine() const;
    // The start as whole seconds followed by "s" in the user's locale ("83s"), rounded half to even.
    QString secondsLabel() const;
    // The row's last line: the case label, else the recording's name.
    QString caseOrRecording() const { return caseLabel.value_or(recording.displayName); }

    friend bool operator==(const EvidenceReviewItem &, const EvidenceReviewItem &) = default;
};
