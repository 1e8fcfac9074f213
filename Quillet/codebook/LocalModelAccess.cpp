/*
 * Interprets the optional result of a server probe for the codebook screens, so a probe without an
 * answer and one that names no model are handled the same way.
 */
#include "LocalModelAccess.h"

#include <BrevaneAI/OllamaServer.h>

#include <QCoreApplication>

bool LocalModelAccess::isUsable(const std::optional<OllamaEnvironment> &environment)
{
    return environment && environment->preferredSuggestionModel().has_value();
}

QString LocalModelAccess::modelFor(const std::optional<OllamaEnvironment> &environment)
{
    // Both a missing probe and a probe without a preferred model fall through to the fallback
    // below.
    if (environment) {
        if (const std::optional<QString> model = environment->preferredSuggestionModel())
            return *model;
    }
    return OllamaServer::fallbackModel();
}

QString LocalModelAccess::needsLocalAiHelp()
{
    return QCoreApplication::translate(
        "LocalModelAccess",
        "Needs local AI \u2014 open a transcript and click \u201CSet Up Local AI\u201D to get started.");
}
