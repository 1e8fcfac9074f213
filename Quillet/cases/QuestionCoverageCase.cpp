/*
 * Takes the name from CaseNaming, passing along the optional profile.
 */
#include "QuestionCoverageCase.h"

#include "CaseNaming.h"

QString QuestionCoverageCase::caseName() const
{
    return CaseNaming::caseName(recording, profile);
}
