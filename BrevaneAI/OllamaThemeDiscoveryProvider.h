#pragma once

#include "ThemeCandidate.h"

#include <BrevaneModel/Code.h>

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

// Proposes recurring themes the codebook does not have yet, from an evenly spread sample of transcript texts.
class OllamaThemeDiscoveryProvider
{
public:
    static constexpr qsizetype sampleLimit = 40;
    static constexpr qsizetype excerptCharacterLimit = 240;

    OllamaThemeDiscoveryProvider(const QString &model, const QUrl &baseUrl);

    // The same provider with another request time-out; for tests, which cannot wait two minutes.
    OllamaThemeDiscoveryProvider withRequestTimeout(std::chrono::milliseconds timeout) const;

    QString model() const { return m_model; }
    QUrl baseUrl() const { return m_baseUrl; }

    // Resolves to the usable themes in the model's order, possibly none; fails with OllamaCodeSuggestionError.
    // Without any non-blank text nothing is asked. Cancelling the future aborts the request.
    QFuture<QList<ThemeCandidate>> discoverThemes(const QStringList &segmentTexts, const QList<Code> &existingCodes,
                                                  int maxThemes) const;

    static QStringList sampleSegments(const QStringList &segmentTexts);
    static QString buildPrompt(const QStringList &sample, const QList<Code> &existingCodes, int maxThemes);
    static QList<ThemeCandidate> resolveCandidates(const QString &modelResponseJson, const QList<Code> &existingCodes,
                                                   int maxThemes);

private:
    QString m_model;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_requestTimeout { 120'000 };
};
