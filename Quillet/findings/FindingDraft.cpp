/*
 * Writes a draft's editable fields onto a finding and decides whether two drafts differ.
 */
#include "FindingDraft.h"

#include <BrevaneModel/TextService.h>

#include <QDateTime>

// The finding's id is not checked or changed, so the caller picks the matching finding.
void FindingDraft::applyTo(Finding &finding) const
{
    finding.title = title;
    finding.claim = claim;
    finding.researchQuestionId = researchQuestionID;
    finding.status = status;
    finding.updatedAt = QDateTime::currentDateTimeUtc();
}

// An "é" stored as one code point equals "e" plus a combining accent.
bool operator==(const FindingDraft &left, const FindingDraft &right)
{
    return left.id == right.id && TextService::canonicallyEqual(left.title, right.title)
        && TextService::canonicallyEqual(left.claim, right.claim) && left.researchQuestionID == right.researchQuestionID
        && left.status == right.status;
}
