#include "EvidenceReviewItem.h"

#include "AttachedEvidence.h"
#include "EvidenceSources.h"

#include <BrevaneModel/TextService.h>

#include <QLocale>

#include <algorithm>
#include <cmath>

QString EvidenceReviewItem::excerpt() const
{
    const QString quoted = TextService::trimmed(assignment.quotedText(segment.text));
    return quoted.isEmpty() ? TextService::trimmed(segment.text) : quoted;
}

QString EvidenceReviewItem::sourceLine() const
{
    return evidenceSourceLine(caseLabel, code.name,
                              speaker ? std::optional<QString>(speaker->displayName) : std::nullopt,
                              recording.displayName, evidenceTimecode(segment.start));
}

QString EvidenceReviewItem::secondsLabel() const
{
    // nearbyint rounds in the default mode, half to even; the clamp keeps a corrupt time inside a 64-bit count.
    const double seconds
        = std::isfinite(segment.start) ? std::clamp(std::nearbyint(segment.start), -9.0e18, 9.0e18) : 0.0;
    return QLocale().toString(qint64(seconds)) + QStringLiteral("s");
}
