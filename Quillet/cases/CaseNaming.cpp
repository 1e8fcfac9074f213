/*
 * Derives a case's name, its attribute line and its tint from the arguments alone, without keeping
 * any state.
 */
#include "CaseNaming.h"

#include <BrevaneModel/TextService.h>

#include <QStringList>

QString CaseNaming::caseName(const Recording &recording, const std::optional<InterviewProfile> &profile)
{
    if (profile) {
        const QString label = TextService::trimmed(profile->caseLabel);
        if (!label.isEmpty())
            return label;
    }
    return recording.displayName;
}

std::optional<QString> CaseNaming::attributeLine(const std::optional<InterviewProfile> &profile)
{
    if (!profile || profile->attributes.isEmpty())
        return std::nullopt;
    QStringList parts;
    // mid(0, 3) takes what there is when fewer than three are stored, so two attributes give two
    // parts and one separator.
    for (const InterviewAttribute &attribute : profile->attributes.mid(0, 3))
        parts.append(attribute.key + QStringLiteral(": ") + attribute.value);
    return parts.join(QStringLiteral("  \u00b7  "));
}

CaseNaming::Tint CaseNaming::tintOf(qint64 supportCount, qint64 complicationCount, qint64 contextCount)
{
    // The first match wins, whatever the sizes: counts of 5, 1 and 0 give danger.
    if (complicationCount >= 1)
        return Tint::danger;
    if (supportCount >= 1)
        return Tint::success;
    if (contextCount >= 1)
        return Tint::inkSoft;
    return Tint::faintAccent;
}
