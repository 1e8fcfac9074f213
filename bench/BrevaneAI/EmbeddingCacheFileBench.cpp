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
                       {hash, BenchVectors::randomVector(generator, dimensions)});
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

void writeCache(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(EmbeddingCacheFile::fileName());
    const EmbeddingCacheFile cache = makeCache();
    double peakExtra = 0;
    for (auto _ : state) {
        // Memory freed earlier still counts as resident until it is handed back.
        malloc_trim(0);
        const double before = residentMegabytes("VmRSS:");
        resetPeakResident();
        if (!cache.write(path))
            state.SkipWithError("write failed");
        peakExtra = std::max(peakExtra, residentMegabytes("VmHWM:") - before);
    }
    state.counters["fileMB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["vectorsMB"] = vectorMegabytes;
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
    double peakExtra = 0;
    for (auto _ : state) {
        // Memory freed earlier still counts as resident until it is handed back.
        malloc_trim(0);
        const double before = residentMegabytes("VmRSS:");
        resetPeakResident();
        {
            const QHash<QString, EmbeddingCacheFile::Entry> entries =
                EmbeddingCacheFile::loadEntries(path, QStringLiteral("nomic-embed-text:latest"));
            if (entries.size() != segmentCount)
                state.SkipWithError("read failed");
            peakExtra = std::max(peakExtra, residentMegabytes("VmHWM:") - before);
        }
    }
    state.counters["vectorsMB"] = vectorMegabytes;
    state.counters["peakExtraMB"] = peakExtra;
}

} // namespace

BENCHMARK(writeCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readCache)->Unit(benchmark::kMillisecond)->Iterations(3);
