#pragma once

#include <BrevaneModel/Finding.h>

// One finding with its evidence counted: the links by role, whatever the status of the excerpt each cites, and the
// interviews those excerpts lie in. A link whose excerpt or line is gone counts in its role but reaches none.
struct FindingEvidenceTally
{
    Finding finding;
    int supportCount = 0;
    int complicationCount = 0;
    int contextCount = 0;
    int reachedRecordingCount = 0;

    bool operator==(const FindingEvidenceTally &) const = default;
};
