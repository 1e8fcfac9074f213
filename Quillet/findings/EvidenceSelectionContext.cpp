/*
 * Turns the linked interviews and the support and complication counts into the brief's sentence
 * and the picker's starting role and lens, worked out anew on each call from the current fields.
 */
#include "EvidenceSelectionContext.h"

#include <QCoreApplication>

QString EvidenceSelectionContext::headline() const
{
    const int unrepresented = unrepresentedCaseCount();
    // At zero or below there is no interview left to point to, so the sentence turns on the
    // finding's lean alone.
    if (unrepresented <= 0) {
        return isOneSided() ? QCoreApplication::translate("EvidenceSelectionBrief",
                                                          "This reading has support but no recorded qualification. "
                                                          "Look for material that changes its shape.")
                            : QCoreApplication::translate("EvidenceSelectionBrief",
                                                          "Choose the exact material you want this finding to "
                                                          "answer to.");
    }
    if (isOneSided())
        return QCoreApplication::translate("EvidenceSelectionBrief",
                                           "No complication is recorded yet; start with one of the %1 cases not "
                                           "represented in this reading.")
            .arg(unrepresented);
    // Both values go into one arg() call, so a %1 or %2 inside the finding's title stays as plain
    // text.
    if (unrepresented == 1)
        return QCoreApplication::translate("EvidenceSelectionBrief", "%1 interview case is not represented in %2 yet.")
            .arg(QString::number(unrepresented), findingTitle);
    return QCoreApplication::translate("EvidenceSelectionBrief", "%1 interview cases are not represented in %2 yet.")
        .arg(QString::number(unrepresented), findingTitle);
}

FindingEvidence::Role EvidenceSelectionContext::defaultRole() const
{
    return isOneSided() ? FindingEvidence::Role::complicates : FindingEvidence::Role::supports;
}

EvidenceCaseLens EvidenceSelectionContext::defaultCaseLens() const
{
    // Of 5 interviews, 2 linked starts on new cases, while 0 or 5 linked starts on all.
    return !linkedRecordingIDs.isEmpty() && unrepresentedCaseCount() > 0 ? EvidenceCaseLens::newCases
                                                                         : EvidenceCaseLens::all;
}
