#pragma once

#include <QString>

// How a semantic search ranked the passages: by embeddings, or by the chat model screening a sample.
struct SemanticSearchStrategy
{
    enum class Kind {
        Embedding = 1,
        LlmScreening,
    };

    static SemanticSearchStrategy embedding(const QString &model) { return { Kind::Embedding, model, 0, 0 }; }
    static SemanticSearchStrategy llmScreening(const QString &model, int scannedSegments, int totalSegments)
    {
        return { Kind::LlmScreening, model, scannedSegments, totalSegments };
    }

    Kind kind = Kind::Embedding;
    // The embedding model, or the chat model that screened.
    QString model;
    // Screening only: the size of the screened sample and the number of segments passed in.
    int scannedSegments = 0;
    int totalSegments = 0;

    bool operator==(const SemanticSearchStrategy &other) const = default;
};
