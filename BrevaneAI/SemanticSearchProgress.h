#pragma once

// How far a running semantic search has come.
struct SemanticSearchProgress
{
    enum class Kind {
        Indexing = 1, // segments that have a vector, of all segments passed in
        Screening, // sampled segments screened, of the sample's size
    };

    static SemanticSearchProgress indexing(int completed, int total) { return { Kind::Indexing, completed, total }; }
    static SemanticSearchProgress screening(int completed, int total) { return { Kind::Screening, completed, total }; }

    Kind kind = Kind::Indexing;
    int completed = 0;
    int total = 0;

    bool operator==(const SemanticSearchProgress &other) const = default;
};
