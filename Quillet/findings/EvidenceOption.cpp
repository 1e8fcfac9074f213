/*
 * Builds an option's source line and tests the option against a search query, composing both sides
 * first so that a single "é" also finds "e" plus a combining accent.
 */
#include "EvidenceOption.h"

#include "AttachedEvidence.h"

QString EvidenceOption::sourceLine() const
{
    return evidenceSourceLine(caseLabel, codeName, speakerName, recordingName, timecode);
}

bool EvidenceOption::matches(const QString &query) const
{
    const QString needle = query.normalized(QString::NormalizationForm_C);
    for (const QString &field :
         { text, codeName, recordingName, speakerName.value_or(QString()), caseLabel.value_or(QString()) }) {
        if (field.normalized(QString::NormalizationForm_C).contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
