#include "EvidenceReviewItem.h"

#include "AttachedEvidence.h"
#include "EvidenceSources.h"

#include <BrevaneModel/TextService.h>

QString EvidenceReviewItem::excerpt() const
{
    const QString quoted = TextService::trimmed(assignment.quotedText(segment.text));
    return quoted.isEmpty() ? TextService::trimmed(segment.text) : quoted;
}

QString EvidenceReviewItem::sourceLine() const
{
    return evidenceSourceLine(caseLabel, code.name,
                              speaker ? std::optional<QString>(speaker->displayName) : std::nullopt,
                              recording.displayName, timecode());
}

QString EvidenceReviewItem::timecode() const
{
    return evidenceTimecode(segment.start);
}
