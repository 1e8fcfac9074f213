/*
 * Collects runs in the order they are appended, never merging neighbours, and joins their texts
 * without adding any separator.
 */
#include "StyledDocument.h"

void StyledDocument::append(const QString &text, const TextAttributes &attributes)
{
    m_runs.append(StyledRun { text, attributes });
}

const QList<StyledRun> &StyledDocument::runs() const
{
    return m_runs;
}

QString StyledDocument::plainText() const
{
    QString text;
    for (const StyledRun &run : m_runs) {
        text += run.text;
    }
    return text;
}
