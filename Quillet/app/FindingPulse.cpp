/*
 * Ranks findings by the work they still need, the first matching test deciding.
 */
#include "FindingPulse.h"

#include <BrevaneModel/TextService.h>

#include <algorithm>

int FindingPulse::priority() const
{
    if (status == Finding::Status::needsMoreEvidence)
        return 0;
    if (evidenceCount() == 0)
        return 1;
    // Evidence that nothing complicates still ranks ahead: three supports alone give 2, and adding
    // one complication gives 3.
    if (complicationCount == 0)
        return 2;
    return 3;
}

void FindingPulse::sortIntoPulseOrder(QList<FindingPulse> &pulses)
{
    std::stable_sort(pulses.begin(), pulses.end(), [](const FindingPulse &left, const FindingPulse &right) {
        if (left.priority() != right.priority())
            return left.priority() < right.priority();
        return TextService::localizedCaseInsensitiveCompare(left.title, right.title) < 0;
    });
}
