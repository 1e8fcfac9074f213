/*
 * Joins the parts of an excerpt's source into one line and drops those that are absent or empty.
 */
#include "AttachedEvidence.h"

#include <QCoreApplication>
#include <QStringList>

QString evidenceSourceLine(const std::optional<QString> &caseLabel, const QString &codeName,
                           const std::optional<QString> &speakerName, const QString &recordingName,
                           const std::optional<QString> &timecode)
{
    QStringList parts;
    // Tested before the prefix is added, since "Case: " in front of an empty label would no longer
    // count as empty.
    if (caseLabel && !caseLabel->isEmpty())
        parts << QCoreApplication::translate("Findings", "Case: %1").arg(*caseLabel);
    // A missing optional becomes an empty string, so one test covers both. "Trust", no speaker,
    // "Interview A" and "2:05" give "Trust · Interview A · 2:05".
    for (const QString &part :
         { codeName, speakerName.value_or(QString()), recordingName, timecode.value_or(QString()) })
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString AttachedEvidence::sourceLine() const
{
    return evidenceSourceLine(caseLabel, codeName, speakerName, recordingName, timecode);
}
