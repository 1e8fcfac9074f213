#pragma once

#include <BrevaneModel/Finding.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One finding as Research Home sees it: its evidence by role and how many interviews that evidence reaches.
struct FindingPulse
{
    QUuid id;
    QString title;
    std::optional<QUuid> researchQuestionId;
    Finding::Status status = Finding::Status::developing;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;
    int recordingCount = 0;

    int evidenceCount() const { return supportCount + complicationCount + contextCount; }
    // How urgently the finding needs work, 0 (most) to 3. The researcher's own "needs more evidence" outranks what
    // the evidence shows, so such a finding leads even with no evidence at all.
    int priority() const;

    // Lower priority first, then titles in the user's locale ignoring case; equal pulses keep their given order.
    static void sortIntoPulseOrder(QList<FindingPulse> &pulses);

    friend bool operator==(const FindingPulse &, const FindingPulse &) = default;
};
