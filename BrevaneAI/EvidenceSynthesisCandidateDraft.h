#pragma once

#include <BrevaneModel/SynthesisCandidate.h>

#include <QList>
#include <QString>
#include <QUuid>

// A finding the local model drafted for a research question, citing excerpts it was shown. Not a finding:
// the review sheet stores it as a pending synthesis candidate for the researcher to accept or dismiss.
struct EvidenceSynthesisCandidateDraft
{
    struct Citation
    {
        // Always one of the excerpts the prompt showed.
        QUuid assignmentId;
        SynthesisCandidate::EvidenceRole role = SynthesisCandidate::EvidenceRole::supports;

        bool operator==(const Citation &other) const = default;
    };

    // Fresh for every draft; identifies it in memory only.
    QUuid id;
    // Trimmed, never empty, at most 900 characters.
    QString claim;
    // Trimmed, never empty.
    QString uncertainty;
    // One to four, in the model's order.
    QList<Citation> citations;

    bool operator==(const EvidenceSynthesisCandidateDraft &other) const = default;
};
