#pragma once

#include "CodeSuggestion.h"
#include "OllamaEnvironment.h"

#include <BrevaneModel/Code.h>

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// Asks the local model which code of the codebook fits a passage. Also home of the server probe and of the
// comparison form of code names that every assistant matches the model's names with.
class OllamaCodeSuggestionProvider
{
public:
    static constexpr std::chrono::milliseconds probeTimeout { 2'000 };

    OllamaCodeSuggestionProvider(const QString &model, const QUrl &baseUrl);

    // The same provider with another request time-out; for tests, which cannot wait a minute.
    OllamaCodeSuggestionProvider withRequestTimeout(std::chrono::milliseconds timeout) const;

    QString model() const { return m_model; }
    QUrl baseUrl() const { return m_baseUrl; }

    // Lists the installed models; resolves to nothing when no usable server answered. Never fails.
    static QFuture<std::optional<OllamaEnvironment>> probeEnvironment(const QUrl &baseUrl,
                                                                      std::chrono::milliseconds timeout = probeTimeout);

    // Resolves to the suggested code, or nothing when the model declines or names no single code of the list;
    // fails with OllamaCodeSuggestionError. Without codes nothing is asked. Cancelling the future aborts it.
    QFuture<std::optional<CodeSuggestion>> suggestCode(const QString &segmentText,
                                                       const QList<Code> &availableCodes) const;

    static QString buildPrompt(const QString &segmentText, const QList<Code> &availableCodes);
    static std::optional<CodeSuggestion> resolveSuggestion(const QString &modelResponseJson,
                                                           const QList<Code> &availableCodes);
    // Trimmed, one enclosing pair of each kind of quotation mark removed, lower-cased, inner white space
    // collapsed: names the model returns are compared in this form.
    static QString normalizeCodeName(const QString &name);

private:
    QString m_model;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_requestTimeout { 60'000 };
};
