#pragma once

#include "BrevaneAIError.h"

#include <QString>

// The one error of every request to the local model server, whatever the assistant.
class OllamaCodeSuggestionError : public BrevaneAIError
{
public:
    enum class Kind {
        InvalidResponse = 1,
        OllamaNotRunning,
        TimedOut,
    };

    static OllamaCodeSuggestionError invalidResponse(const QString &detail);
    static OllamaCodeSuggestionError ollamaNotRunning();
    static OllamaCodeSuggestionError timedOut();

    Kind kind() const { return m_kind; }
    // The short detail text of an invalid response; empty for the other kinds.
    QString detail() const { return m_detail; }
    // The user text: what a screen shows under its alert's title.
    QString description() const { return message(); }

    bool operator==(const OllamaCodeSuggestionError &other) const
    {
        return m_kind == other.m_kind && m_detail == other.m_detail;
    }

private:
    OllamaCodeSuggestionError(Kind kind, const QString &detail);

    static QString describe(Kind kind, const QString &detail);

    Kind m_kind;
    QString m_detail;
};
