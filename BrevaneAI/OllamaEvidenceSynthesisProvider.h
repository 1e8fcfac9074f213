#pragma once

#include "EvidenceSynthesisResult.h"

#include <BrevaneModel/ResearchQuestionEvidenceSynthesisInput.h>

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>

// Drafts candidate findings for one research question from its accepted evidence, keeping only claims that
// cite excerpts the model was actually shown.
class OllamaEvidenceSynthesisProvider
{
public:
    using EvidenceExcerpt = ResearchQuestionEvidenceSynthesisInput::EvidenceExcerpt;

    static constexpr qsizetype excerptLimit = 18;

    OllamaEvidenceSynthesisProvider(const QString &model, const QUrl &baseUrl);

    // The same provider with another request time-out; for tests, which cannot wait two minutes.
    OllamaEvidenceSynthesisProvider withRequestTimeout(std::chrono::milliseconds timeout) const;

    QString model() const { return m_model; }
    QUrl baseUrl() const { return m_baseUrl; }

    // Without sufficient material answers at once, asking nothing. Fails only with OllamaCodeSuggestionError;
    // cancelling the future aborts the request.
    QFuture<EvidenceSynthesisResult> synthesizeFindings(const ResearchQuestionEvidenceSynthesisInput &input,
                                                        int maxCandidates) const;

    // At most 18 excerpts taken round by round across the cases, complications first.
    static QList<EvidenceExcerpt> selectExcerpts(const QList<EvidenceExcerpt> &excerpts);
    // `maxCandidates` is accepted for symmetry; the prompt never asks for a number of candidates.
    static QString buildPrompt(const ResearchQuestionEvidenceSynthesisInput &input, int maxCandidates);
    static QList<EvidenceSynthesisCandidateDraft>
    resolveCandidates(const QString &modelResponseJson, const QSet<QUuid> &allowedAssignmentIds, int maxCandidates);
    static QString promptHash(const QString &prompt);

private:
    QString m_model;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_requestTimeout { 120'000 };
};
