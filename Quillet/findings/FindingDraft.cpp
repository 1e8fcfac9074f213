#include "FindingDraft.h"

#include <BrevaneModel/TextService.h>

bool operator==(const FindingDraft &left, const FindingDraft &right)
{
    return left.id == right.id && TextService::canonicallyEqual(left.title, right.title)
        && TextService::canonicallyEqual(left.claim, right.claim) && left.researchQuestionID == right.researchQuestionID
        && left.status == right.status;
}
