#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// One accepted coded excerpt that can still be attached to the selected finding.
struct EvidenceOption
{
    QUuid assignmentId;
    QString text;
    QString codeName;
    QString recordingName;
    std::optional<QString> speakerName;
    QString timecode;
    // The segment's recording, also when the recording row itself is gone.
    QUuid recordingID;
    std::optional<QString> caseLabel;

    QString sourceLine() const;
    // Whether the typed query (already trimmed, not empty) occurs in the excerpt, code, recording, speaker or case
    // label, letter case ignored and canonically equivalent spellings matched. The timecode is not searched.
    bool matches(const QString &query) const;

    friend bool operator==(const EvidenceOption &, const EvidenceOption &) = default;
};
