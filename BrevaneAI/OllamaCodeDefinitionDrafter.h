#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

// Drafts a code's codebook definition with the local model, from the code's name and a few quotes already
// coded with it. The researcher sees the draft in the code form and keeps, edits or discards it.
class OllamaCodeDefinitionDrafter
{
public:
    OllamaCodeDefinitionDrafter(const QString &model, const QUrl &baseUrl);

    // The same drafter with another request time-out; for tests, which cannot wait a minute.
    OllamaCodeDefinitionDrafter withRequestTimeout(std::chrono::milliseconds timeout) const;

    QString model() const { return m_model; }
    QUrl baseUrl() const { return m_baseUrl; }

    // Resolves to the definition, or nothing when the answer holds none; fails with OllamaCodeSuggestionError.
    // Runs on the caller's thread, which needs an event loop; cancelling the future aborts the request.
    QFuture<std::optional<QString>> draftDefinition(const QString &codeName, const QStringList &exampleQuotes) const;

    static QString buildPrompt(const QString &codeName, const QStringList &exampleQuotes);
    // Removes a Markdown code fence the model may wrap its JSON in.
    static QString stripCodeFence(const QString &text);
    static std::optional<QString> resolveDefinition(const QString &modelResponseJson);

private:
    QString m_model;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_requestTimeout { 60'000 };
};
