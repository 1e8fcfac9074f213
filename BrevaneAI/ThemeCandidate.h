#pragma once

#include <QString>
#include <QUuid>

// A new code the local model proposes from a sample of the transcripts; the researcher accepts or leaves it.
struct ThemeCandidate
{
    // Fresh for every candidate; identifies it on screen only.
    QUuid id;
    // Trimmed, never empty.
    QString name;
    // Trimmed, never empty.
    QString definition;
    // Trimmed; empty when the model gave none. Not checked against the transcripts.
    QString supportingQuote;

    bool operator==(const ThemeCandidate &other) const = default;
};
