#pragma once

#include "EvidenceSynthesisCandidateDraft.h"

#include <QList>
#include <QString>

// What one synthesis run came to. A model's answer is never an error: whatever it holds ends in one of these.
struct EvidenceSynthesisResult
{
    enum class Kind {
        InsufficientMaterial = 1, // `message` says why, for the researcher
        Candidates, // at least one usable draft, with the run's audit trail
        NoTrustworthyCandidates, // the server answered, but nothing usable came of it
    };

    static EvidenceSynthesisResult insufficientMaterial(const QString &message)
    {
        return { Kind::InsufficientMaterial, message, {}, {}, {} };
    }
    static EvidenceSynthesisResult candidates(const QList<EvidenceSynthesisCandidateDraft> &drafts,
                                              const QString &rawResponse, const QString &promptHash)
    {
        return { Kind::Candidates, {}, drafts, rawResponse, promptHash };
    }
    static EvidenceSynthesisResult noTrustworthyCandidates()
    {
        return { Kind::NoTrustworthyCandidates, {}, {}, {}, {} };
    }

    Kind kind = Kind::NoTrustworthyCandidates;
    QString message;
    QList<EvidenceSynthesisCandidateDraft> drafts;
    // The model's answer exactly as the server returned it.
    QString rawResponse;
    // The first 16 hexadecimal digits of the SHA-256 of the prompt that was sent.
    QString promptHash;

    bool operator==(const EvidenceSynthesisResult &other) const = default;
};
