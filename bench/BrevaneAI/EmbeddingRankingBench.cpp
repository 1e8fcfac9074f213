/*
 * Times one ranking query over random vectors; ids, vectors and query are built before the loop,
 * so their cost stays out.
 */
#include "BenchVectors.h"

#include <BrevaneAI/EmbeddingRanking.h>

#include <benchmark/benchmark.h>

namespace {

// One query against a large project's cached vectors; the goal is under 50 ms for 50,000 x 768.
void rankCachedVectors(benchmark::State &state)
{
    const auto segmentCount = static_cast<qsizetype>(state.range(0));
    constexpr qsizetype dimensions = 768;
    // The fixed seed repeats the same vectors in each run; the ids still differ.
    std::mt19937 generator(7);
    QList<QUuid> ids;
    QList<QList<double>> vectors;
    ids.reserve(segmentCount);
    vectors.reserve(segmentCount);
    for (qsizetype i = 0; i < segmentCount; ++i) {
        ids.append(QUuid::createUuid());
        vectors.append(BenchVectors::randomVector(generator, dimensions));
    }
    const QList<double> query = BenchVectors::randomVector(generator, dimensions);

    for (auto _ : state)
        benchmark::DoNotOptimize(EmbeddingRanking::bestMatches(ids, vectors, query, 30));
    state.SetItemsProcessed(state.iterations() * segmentCount);
}

} // namespace

// 50,000 vectors of 768 doubles take about 307 MB before the first query.
BENCHMARK(rankCachedVectors)->Arg(50'000)->Unit(benchmark::kMillisecond);
