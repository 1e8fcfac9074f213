#pragma once

#include "AttachedEvidence.h"

#include <QList>
#include <QString>

// The counts behind a finding's evidence lens and the picker's brief. Missing sources count in the total and in
// their role, but add no interview and no speaker; speakers count by display name across recordings.
struct FindingEvidenceSummary
{
    int total = 0;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;
    int recordingCount = 0;
    int speakerCount = 0;

    static FindingEvidenceSummary of(const QList<AttachedEvidence> &evidence);

    int count(FindingEvidence::Role role) const;
    // "3 linked excerpts across 2 interviews and 1 speaker."
    QString coverage() const;
    // The one guidance sentence of the lens, chosen by fixed rules from the role balance and the reach.
    QString lensSentence() const;
    QString lensSymbol() const;

    friend bool operator==(const FindingEvidenceSummary &, const FindingEvidenceSummary &) = default;
};
