#pragma once

#include "SemanticSearchResult.h"

#include <QList>
#include <QUuid>

// Ranks segment vectors against a query vector by cosine similarity. Every vector is scored and the best
// are kept; equal scores keep the segments' order.
namespace EmbeddingRanking {

// d / (sqrt(b) * sqrt(a)), each sum taken in index order in double precision; 0 when the lengths differ,
// a vector is empty or zero, or the arithmetic gives not-a-number.
double cosineSimilarity(const QList<double> &vector, const QList<double> &query);

// The `limit` best of `vectors` (parallel to `segmentIds`), highest similarity first.
QList<SemanticSearchResult> bestMatches(const QList<QUuid> &segmentIds, const QList<QList<double>> &vectors,
                                        const QList<double> &query, qsizetype limit);

} // namespace EmbeddingRanking
