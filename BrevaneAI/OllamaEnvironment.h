#pragma once

#include <QStringList>

#include <optional>

// What a probe learned about the running model server: its installed models, in the server's order.
class OllamaEnvironment
{
public:
    explicit OllamaEnvironment(const QStringList &installedModels);

    QStringList installedModels() const { return m_installedModels; }

    // The model the assistants use: the first of a fixed preference list that is installed, else the first
    // "qwen" model, else the first model; nothing when the server has none.
    std::optional<QString> preferredSuggestionModel() const;

    bool operator==(const OllamaEnvironment &other) const = default;

private:
    QStringList m_installedModels;
};
