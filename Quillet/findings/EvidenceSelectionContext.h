#pragma once

#include "EvidenceCaseLens.h"

#include <BrevaneModel/FindingEvidence.h>

#include <QSet>
#include <QString>
#include <QUuid>

// What the evidence picker knows of the selected finding: which interviews its evidence already reaches and how its
// evidence leans. From it come the picker's starting role and lens and the brief's sentence.
struct EvidenceSelectionContext
{
    QString findingTitle;
    QSet<QUuid> linkedRecordingIDs;
    int totalRecordingCount = 0;
    int supportCount = 0;
    int complicationCount = 0;

    // Interviews the finding's evidence does not reach yet; negative should the set name more than the project has.
    int unrepresentedCaseCount() const { return totalRecordingCount - int(linkedRecordingIDs.size()); }
    // Support without any recorded qualification.
    bool isOneSided() const { return supportCount > 0 && complicationCount == 0; }
    QString headline() const;
    // Complicates for a one-sided finding, so the researcher looks for qualification first; supports otherwise.
    FindingEvidence::Role defaultRole() const;
    // New cases once some interviews are linked and others are not; all material otherwise.
    EvidenceCaseLens defaultCaseLens() const;

    friend bool operator==(const EvidenceSelectionContext &, const EvidenceSelectionContext &) = default;
};
