/*
 * Reduces a list of attached evidence to plain counts and words them for display. The factory
 * walks the list once; the texts and the symbol are then derived from the stored counts alone, so
 * equal summaries read the same.
 */
#include "FindingEvidenceSummary.h"

#include <QCoreApplication>
#include <QSet>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FindingEvidenceSummary", text);
}

// Adds an "s" for every count but 1: "1 interview", "0 interviews", "3 interviews".
QString counted(int count, const QString &noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(noun, count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

FindingEvidenceSummary FindingEvidenceSummary::of(const QList<AttachedEvidence> &evidence)
{
    FindingEvidenceSummary summary;
    // Sets make repeats count once: three excerpts from recordings A, A and B, all by one speaker,
    // give total 3, recordingCount 2 and speakerCount 1.
    QSet<QUuid> recordings;
    QSet<QString> speakers;
    for (const AttachedEvidence &item : evidence) {
        ++summary.total;
        switch (item.link.role) {
        case FindingEvidence::Role::supports:
            ++summary.supportCount;
            break;
        case FindingEvidence::Role::complicates:
            ++summary.complicationCount;
            break;
        case FindingEvidence::Role::context:
            ++summary.contextCount;
            break;
        }
        if (item.recordingId)
            recordings.insert(*item.recordingId);
        if (item.speakerName)
            speakers.insert(*item.speakerName);
    }
    summary.recordingCount = int(recordings.size());
    summary.speakerCount = int(speakers.size());
    return summary;
}

int FindingEvidenceSummary::count(FindingEvidence::Role role) const
{
    switch (role) {
    case FindingEvidence::Role::supports:
        return supportCount;
    case FindingEvidence::Role::complicates:
        return complicationCount;
    case FindingEvidence::Role::context:
        return contextCount;
    }
    // Reached only for a value outside the three roles.
    return 0;
}

QString FindingEvidenceSummary::coverage() const
{
    if (total < 1)
        return tr("Attach exact coded excerpts to begin an auditable evidence trail.");
    return QStringLiteral("%1 across %2 and %3.")
        .arg(counted(total, tr("linked excerpt")), counted(recordingCount, tr("interview")),
             counted(speakerCount, tr("speaker")));
}

QString FindingEvidenceSummary::lensSentence() const
{
    // Shared by two outcomes below: context alone, and support from fewer than two recordings
    // without complications.
    const QString oneDirection = tr("The evidence currently points in one direction. Seek a contrasting case before "
                                    "treating the claim as settled.");
    if (total <= 0)
        return tr("No evidence is attached yet. Treat this as a working proposition, not a conclusion.");
    // The order of the checks matters. From here on there is evidence, and after the two checks
    // for zero support there is at least one supporting item. So 2 supporting and 1 complicating
    // reach the "both" sentence however many interviews they span, while 3 supporting from one
    // interview fall through to the end.
    if (supportCount == 0 && complicationCount > 0)
        return tr("This finding is currently held in tension by material that complicates it. Keep the "
                  "qualification visible.");
    if (supportCount == 0)
        return oneDirection;
    if (complicationCount > 0)
        return tr("This reading includes both supporting material and complications \u2014 a useful check against "
                  "confirmation-only analysis.");
    if (recordingCount >= 2)
        return tr("Support now spans more than one interview. Look for complications before settling the "
                  "interpretation.");
    return oneDirection;
}

QString FindingEvidenceSummary::lensSymbol() const
{
    return total == 0 ? QStringLiteral("scope") : QStringLiteral("circle.lefthalf.filled");
}
