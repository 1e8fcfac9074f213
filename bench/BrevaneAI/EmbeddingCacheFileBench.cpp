#include "BenchVectors.h"

#include <BrevaneAI/EmbeddingCacheFile.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr qsizetype segmentCount = 10'000;
constexpr qsizetype dimensions = 768;
constexpr double vectorMegabytes = double(segmentCount * dimensions * sizeof(double)) / (1 << 20);

EmbeddingCacheFile makeCache()
{
    std::mt19937 generator(11);
    QHash<QString, EmbeddingCacheFile::Entry> entries;
    entries.reserve(segmentCount);
    const QString hash(64, QLatin1Char('a'));
    for (qsizetype i = 0; i < segmentCount; ++i) {
        entries.insert(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                       { hash, BenchVectors::randomVector(generator, dimensions) });
    }
    return EmbeddingCacheFile(QStringLiteral("nomic-embed-text:latest"), entries);
}

// Resident memory in megabytes: the current size, or the peak since the last reset.
double residentMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Peak resident memory above the level before `work`, in megabytes. Memory freed earlier is handed back first,
// or it would hide what the work needs; handing it back makes the work fault its pages in afresh, so the
// memory runs are timed apart from the speed runs.
template<typename Work> double peakExtraMegabytes(Work work)
{
    malloc_trim(0);
    const double before = residentMegabytes("VmRSS:");
    resetPeakResident();
    work();
    return residentMegabytes("VmHWM:") - before;
}

void writeCache(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(EmbeddingCacheFile::fileName());
    const EmbeddingCacheFile cache = makeCache();
    const bool measureMemory = state.range(0) != 0;
    double peakExtra = 0;
    for (auto _ : state) {
        const auto write = [&] {
            if (!cache.write(path))
                state.SkipWithError("write failed");
        };
        if (measureMemory)
            peakExtra = std::max(peakExtra, peakExtraMegabytes(write));
        else
            write();
    }
    state.counters["fileMB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["vectorsMB"] = vectorMegabytes;
    if (measureMemory)
        state.counters["peakExtraMB"] = peakExtra;
}

void readCache(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(EmbeddingCacheFile::fileName());
    {
        const EmbeddingCacheFile cache = makeCache();
        cache.write(path);
    }
    const bool measureMemory = state.range(0) != 0;
    double peakExtra = 0;
    for (auto _ : state) {
        const auto read = [&] {
            const QHash<QString, EmbeddingCacheFile::Entry> entries
                = EmbeddingCacheFile::loadEntries(path, QStringLiteral("nomic-embed-text:latest"));
            if (entries.size() != segmentCount)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(entries);
        };
        if (measureMemory)
            peakExtra = std::max(peakExtra, peakExtraMegabytes(read));
        else
            read();
    }
    state.counters["vectorsMB"] = vectorMegabytes;
    if (measureMemory)
        state.counters["peakExtraMB"] = peakExtra;
}

} // namespace

// Argument 0: speed; 1: peak memory (memory handed back to the system before each run).
BENCHMARK(writeCache)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(readCache)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
