/*
 * Scores vectors against a query and returns the ids of the best with their similarity.
 * bestMatches() computes the query's squared norm once, then fills one shared array of scores, in
 * batches through scoreFour() and for the remainder through scoreOne(), on up to four threads that
 * write separate ranges. Sorting starts only after these have been joined. Both scoring paths end
 * in similarityFromSums(), which holds the common edge cases.
 */
#include "EmbeddingRanking.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

namespace EmbeddingRanking {

namespace {

// The norms come in squared. Each root is taken by itself because the product of two large squares
// could overflow. With a dot product of 12 and squared norms of 9 and 16 the score is 12 / (4 * 3)
// = 1.
double similarityFromSums(double dot, double vectorNorm, double queryNorm)
{
    // Written as a negated comparison so that a not-a-number norm also gives 0; a test for <= 0
    // would let it through.
    if (!(vectorNorm > 0) || !(queryNorm > 0))
        return 0;
    const double score = dot / (std::sqrt(queryNorm) * std::sqrt(vectorNorm));
    // Overflowed sums can end in infinity divided by infinity. Not-a-number must not reach the
    // sort, whose comparison would no longer be a consistent order.
    return std::isnan(score) ? 0 : score;
}

double squaredNorm(const double *values, qsizetype count)
{
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += values[i] * values[i];
    return sum;
}

// Scores four vectors in one pass over the query. Each vector's sums still run in index order, so the scores
// are bit for bit those of one vector at a time; the four independent chains only keep the processor busy.
void scoreFour(const double *const vectors[4], const double *query, qsizetype count, double queryNorm, double *scores)
{
    double dot0 = 0, dot1 = 0, dot2 = 0, dot3 = 0;
    double norm0 = 0, norm1 = 0, norm2 = 0, norm3 = 0;
    const double *v0 = vectors[0], *v1 = vectors[1], *v2 = vectors[2], *v3 = vectors[3];
    for (qsizetype i = 0; i < count; ++i) {
        const double q = query[i];
        dot0 += v0[i] * q;
        norm0 += v0[i] * v0[i];
        dot1 += v1[i] * q;
        norm1 += v1[i] * v1[i];
        dot2 += v2[i] * q;
        norm2 += v2[i] * v2[i];
        dot3 += v3[i] * q;
        norm3 += v3[i] * v3[i];
    }
    scores[0] = similarityFromSums(dot0, norm0, queryNorm);
    scores[1] = similarityFromSums(dot1, norm1, queryNorm);
    scores[2] = similarityFromSums(dot2, norm2, queryNorm);
    scores[3] = similarityFromSums(dot3, norm3, queryNorm);
}

double scoreOne(const QList<double> &vector, const double *query, qsizetype count, double queryNorm)
{
    // The loop reads `count` values from both arrays, so the lengths have to agree first.
    if (vector.size() != count || vector.isEmpty())
        return 0;
    double dot = 0;
    double norm = 0;
    const double *values = vector.constData();
    for (qsizetype i = 0; i < count; ++i) {
        dot += values[i] * query[i];
        norm += values[i] * values[i];
    }
    return similarityFromSums(dot, norm, queryNorm);
}

} // namespace

double cosineSimilarity(const QList<double> &vector, const QList<double> &query)
{
    return scoreOne(vector, query.constData(), query.size(), squaredNorm(query.constData(), query.size()));
}

QList<SemanticSearchResult> bestMatches(const QList<QUuid> &segmentIds, const QList<QList<double>> &vectors,
                                        const QList<double> &query, qsizetype limit)
{
    // Lists of unequal length are cut to the shorter one, which keeps each position valid in both.
    const qsizetype total = std::min(segmentIds.size(), vectors.size());
    const qsizetype count = query.size();
    const double *queryValues = query.constData();
    const double queryNorm = squaredNorm(queryValues, count);

    std::vector<double> scores(static_cast<size_t>(total));
    // Writes only the scores from `first` up to, not including, `last`, so slices can fill the
    // same array without a lock.
    const auto scoreRange = [&](qsizetype first, qsizetype last) {
        std::vector<qsizetype> pending; // positions of vectors of the query's length, scored four at a time
        pending.reserve(4);
        for (qsizetype i = first; i < last; ++i) {
            if (count == 0 || vectors[i].size() != count) {
                scores[static_cast<size_t>(i)] = 0;
                continue;
            }
            // Holds positions, not a contiguous run, so skipped vectors do not break a batch: 0,
            // 2, 3 and 5 can be scored together.
            pending.push_back(i);
            if (pending.size() < 4)
                continue;
            const double *batch[4];
            for (size_t k = 0; k < 4; ++k)
                batch[k] = vectors[pending[k]].constData();
            double batchScores[4];
            scoreFour(batch, queryValues, count, queryNorm, batchScores);
            for (size_t k = 0; k < 4; ++k)
                scores[static_cast<size_t>(pending[k])] = batchScores[k];
            pending.clear();
        }
        // At most three positions are left over.
        for (const qsizetype position : pending)
            scores[static_cast<size_t>(position)] = scoreOne(vectors[position], queryValues, count, queryNorm);
    };

    // Large projects are scored in a few slices at once: each score depends on its own vector only, so the
    // slices give exactly the scores of one pass.
    const qsizetype workload = total * std::max<qsizetype>(count, 1);
    // hardware_concurrency() may return 0 when the count is unknown; at least 1 keeps the division
    // by sliceCount valid.
    const unsigned hardwareThreads = std::max(1u, std::thread::hardware_concurrency());
    // 5,000 vectors of 768 values make 3,840,000 and stay on the calling thread; 6,000 make
    // 4,608,000 and may be split.
    const qsizetype sliceCount
        = workload < 4'000'000 ? 1 : std::min<qsizetype>(4, static_cast<qsizetype>(hardwareThreads));
    std::vector<std::thread> workers;
    // Rounded up so that no position is left out: 10 positions in 4 slices give a size of 3 and
    // the ranges 0-3, 3-6, 6-9 and 9-10.
    const qsizetype sliceSize = (total + sliceCount - 1) / sliceCount;
    for (qsizetype slice = 1; slice < sliceCount; ++slice) {
        const qsizetype first = slice * sliceSize;
        workers.emplace_back(scoreRange, std::min(first, total), std::min(first + sliceSize, total));
    }
    // The calling thread does the first slice itself. The joins must follow before the scores are
    // read, as the workers also use this function's locals by reference.
    scoreRange(0, std::min(sliceSize, total));
    for (std::thread &worker : workers)
        worker.join();

    // Highest first, equal scores in the segments' order: the same as a stable sort of all, cut to the limit.
    std::vector<qsizetype> order(static_cast<size_t>(total));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // A negative limit becomes 0 and one beyond the list becomes its length, so the sort's middle
    // stays in range.
    const auto kept = static_cast<std::ptrdiff_t>(std::clamp<qsizetype>(limit, 0, total));
    // partial_sort is not stable, so the comparison of positions is what keeps equal scores in
    // order.
    std::partial_sort(order.begin(), order.begin() + kept, order.end(), [&](qsizetype left, qsizetype right) {
        const double leftScore = scores[static_cast<size_t>(left)];
        const double rightScore = scores[static_cast<size_t>(right)];
        return leftScore > rightScore || (leftScore == rightScore && left < right);
    });

    QList<SemanticSearchResult> results;
    results.reserve(kept);
    for (std::ptrdiff_t k = 0; k < kept; ++k) {
        const qsizetype position = order[static_cast<size_t>(k)];
        results.append({ segmentIds[position],
                         SemanticSearchResult::Relevance::similarity(scores[static_cast<size_t>(position)]) });
    }
    return results;
}

} // namespace EmbeddingRanking
