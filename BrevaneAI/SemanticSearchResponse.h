#pragma once

#include "SemanticSearchResult.h"
#include "SemanticSearchStrategy.h"

#include <QList>

// The answer of one semantic search: the passages in ranked order and how they were found.
struct SemanticSearchResponse
{
    QList<SemanticSearchResult> results;
    SemanticSearchStrategy strategy;

    bool operator==(const SemanticSearchResponse &other) const = default;
};
