#pragma once

#include <QUuid>

// One passage a semantic search found, with how it was judged relevant.
struct SemanticSearchResult
{
    struct Relevance
    {
        enum class Kind {
            Similarity = 1, // cosine similarity of the segment's vector to the query's
            Matched, // named relevant by the chat model; no score
        };

        static Relevance similarity(double score) { return { Kind::Similarity, score }; }
        static Relevance matched() { return { Kind::Matched, 0 }; }

        Kind kind = Kind::Matched;
        // Unclamped, 0 when it cannot be computed; only meaningful for Kind::Similarity.
        double score = 0;

        // A not-a-number score equals nothing, itself included.
        bool operator==(const Relevance &other) const = default;
    };

    QUuid segmentId;
    Relevance relevance;

    bool operator==(const SemanticSearchResult &other) const = default;
};
