/*
 * Checks cosine similarity at its edges, then uses it one vector at a time to build a reference
 * ranking that bestMatches must reproduce. The reference sorts indices by descending score with a
 * stable sort, so equal scores stay in input order. Ids and scores are compared exactly, so a
 * faster way of scoring may not differ even in the last bit.
 */
#include <BrevaneAI/EmbeddingRanking.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace {

TEST(EmbeddingRankingTest, cosineSimilarityGuardsItsEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Vectors of unequal length, empty vectors, a zero vector on either side and a NaN component
    // all score 0 rather than NaN, which would break the ordering of a sort.
    const struct
    {
        QList<double> vector;
        QList<double> query;
        double score;
    } rows[] = {
        { { 1, 0 }, { 2, 0 }, 1.0 }, { { 1, 0 }, { -1, 0 }, -1.0 }, { { 1, 2, 3 }, { 1, 2 }, 0.0 }, { {}, {}, 0.0 },
        { { 0, 0 }, { 1, 1 }, 0.0 }, { { 1, 1 }, { 0, 0 }, 0.0 },   { { nan, 1 }, { 1, 1 }, 0.0 },
    };
    for (const auto &row : rows)
        EXPECT_EQ(EmbeddingRanking::cosineSimilarity(row.vector, row.query), row.score);
}

// A project large enough to be scored in slices and four vectors at a time must rank exactly as scoring one
// vector after another and sorting stably would.
TEST(EmbeddingRankingTest, slicedScoringEqualsOneVectorAtATime)
{
    constexpr qsizetype count = 6000;
    constexpr qsizetype dimensions = 768;
    // The fixed seed gives the same vectors on each run of a given standard library, so a mismatch
    // can be reproduced.
    std::mt19937 generator(3);
    std::normal_distribution<double> distribution;
    QList<QUuid> ids;
    QList<QList<double>> vectors;
    for (qsizetype i = 0; i < count; ++i) {
        ids.append(QUuid::createUuid());
        // Indices 5, 102 and so on get 767 components instead of 768, so they score 0 in the midst
        // of full vectors. Index 7 then repeats index 6, and so does every fiftieth after it.
        QList<double> vector(i % 97 == 5 ? dimensions - 1 : dimensions);
        for (double &value : vector)
            value = distribution(generator);
        // Duplicates give equal scores, which must keep the segments' order.
        vectors.append(i % 50 == 7 ? vectors[i - 1] : vector);
    }
    QList<double> query(dimensions);
    for (double &value : query)
        value = distribution(generator);

    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::vector<double> scores;
    for (qsizetype i = 0; i < count; ++i)
        scores.push_back(EmbeddingRanking::cosineSimilarity(vectors[i], query));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        return scores[static_cast<size_t>(left)] > scores[static_cast<size_t>(right)];
    });

    // A short list and the full one: a partial selection must agree with the complete sort, ties
    // included.
    for (const qsizetype limit : { qsizetype(30), count }) {
        const QList<SemanticSearchResult> ranked = EmbeddingRanking::bestMatches(ids, vectors, query, limit);
        ASSERT_EQ(ranked.size(), limit);
        for (qsizetype k = 0; k < limit; ++k) {
            const qsizetype expected = order[static_cast<size_t>(k)];
            ASSERT_EQ(ranked[k].segmentId, ids[expected]) << k;
            ASSERT_EQ(ranked[k].relevance.score, scores[static_cast<size_t>(expected)]) << k;
        }
    }
}

} // namespace
