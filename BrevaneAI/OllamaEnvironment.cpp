/*
 * Holds the model names a probe found and picks one to use, in three steps that each run only if
 * the one before found nothing.
 */
#include "OllamaEnvironment.h"

OllamaEnvironment::OllamaEnvironment(const QStringList &installedModels)
    : m_installedModels(installedModels)
{ }

std::optional<QString> OllamaEnvironment::preferredSuggestionModel() const
{
    // The list's order decides, not the server's: small, capable instruction models first.
    static const QStringList preferred = {
        QStringLiteral("qwen2.5:3b"), QStringLiteral("qwen2.5:1.5b"), QStringLiteral("qwen2.5:7b"),
        QStringLiteral("qwen3:8b"),   QStringLiteral("qwen2.5:0.5b"),
    };
    for (const QString &name : preferred) {
        // Names must match whole, tag included: "qwen2.5:latest" is missed here and left to the
        // prefix search below.
        if (m_installedModels.contains(name))
            return name;
    }
    for (const QString &name : m_installedModels) {
        if (name.startsWith(QLatin1String("qwen")))
            return name;
    }
    if (!m_installedModels.isEmpty())
        return m_installedModels.first();
    return std::nullopt;
}
