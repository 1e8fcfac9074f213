/*
 * Builds the errors that requests to the local model server fail with. Each factory fixes the
 * kind, and the private constructor turns kind and detail into the user text once, which the base
 * class carries from then on.
 */
#include "OllamaCodeSuggestionError.h"

#include "OllamaServer.h"

// The detail is also kept apart from the text, because equality compares kind and detail. describe
// must stay static: it runs while the base is being built, before m_kind and m_detail exist.
OllamaCodeSuggestionError::OllamaCodeSuggestionError(Kind kind, const QString &detail)
    : BrevaneAIError(describe(kind, detail))
    , m_kind(kind)
    , m_detail(detail)
{ }

OllamaCodeSuggestionError OllamaCodeSuggestionError::invalidResponse(const QString &detail)
{
    return OllamaCodeSuggestionError(Kind::InvalidResponse, detail);
}

OllamaCodeSuggestionError OllamaCodeSuggestionError::ollamaNotRunning()
{
    return OllamaCodeSuggestionError(Kind::OllamaNotRunning, {});
}

OllamaCodeSuggestionError OllamaCodeSuggestionError::timedOut()
{
    return OllamaCodeSuggestionError(Kind::TimedOut, {});
}

QString OllamaCodeSuggestionError::describe(Kind kind, const QString &detail)
{
    switch (kind) {
    case Kind::InvalidResponse:
        return QStringLiteral("Ollama returned an unexpected response: ") + detail;
    case Kind::OllamaNotRunning:
        // The fixed server address, not the client's base address: the researcher only ever runs it there.
        return QStringLiteral("Could not reach the local Ollama server at ") + OllamaServer::hostAndPort()
            + QStringLiteral(". Make sure Ollama is running (`ollama serve`) and try again.");
    case Kind::TimedOut:
        return QStringLiteral("The local Ollama server did not respond in time. The model may be loading for the "
                              "first time \u2014 try again in a moment.");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // about an unhandled new kind.
    return {};
}
