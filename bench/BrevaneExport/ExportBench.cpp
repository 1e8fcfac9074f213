// A 200-recording project: 100,000 segments, 400 speakers, 150 codes in a two-level codebook and 20,000 coded
// excerpts (plus 2,000 rejected suggestions). Run: ./build/bench/BrevaneExport/BrevaneExportBench
//
// Besides the time, each benchmark reports the size of what it produced and the peak heap it held above what
// was in use before the run, to show that memory follows the output.

#include "BenchProject.h"

#include <BrevaneExport/CodedQuotesFormatter.h>
#include <BrevaneExport/QuoteTableFormatter.h>
#include <BrevaneExport/ThemeMatrixFormatter.h>
#include <BrevaneExport/Timecode.h>
#include <BrevaneExport/WorkbookFormatter.h>

#include <BrevaneModel/StoredForm.h>

#include <benchmark/benchmark.h>

#include <QHash>
#include <QRandomGenerator>

#include <atomic>

#include <malloc.h>

namespace {

using BenchProject::makeProject;
using BenchProject::Project;

const Project &project()
{
    static const Project instance = makeProject();
    return instance;
}

// Heap bytes in use, counted by wrapping the C allocator: Qt's containers allocate with malloc, so this sees
// every byte the formatters hold, which the resident set (already grown by the fixture) does not show.
std::atomic<qint64> heapInUse { 0 };
std::atomic<qint64> heapPeak { 0 };

void countAllocation(void *block)
{
    if (block) {
        const qint64 now = heapInUse += qint64(malloc_usable_size(block));
        qint64 peak = heapPeak.load(std::memory_order_relaxed);
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) { }
    }
}

void countRelease(void *block)
{
    if (block) {
        heapInUse -= qint64(malloc_usable_size(block));
    }
}

// Peak heap over the run, above the heap in use at its start.
class PeakMemory
{
public:
    PeakMemory()
        : m_start(heapInUse.load())
    {
        heapPeak = m_start;
    }

    double growthMegabytes() const { return double(heapPeak.load() - m_start) / (1024.0 * 1024.0); }

private:
    qint64 m_start = 0;
};

template<typename Produce> void run(benchmark::State &state, Produce produce)
{
    const Project &data = project();
    (void)data;
    qint64 outputBytes = 0;
    PeakMemory memory;
    for (auto _ : state) {
        const auto output = produce();
        outputBytes = output.size() * qint64(sizeof(output[0]));
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["output_MB"] = double(outputBytes) / (1024.0 * 1024.0);
    state.counters["peak_heap_MB"] = memory.growthMegabytes();
}

void codedQuotesCsv(benchmark::State &state)
{
    run(state, [] { return CodedQuotesFormatter::csv(project().quoteRows); });
}

void codeByRecordingMatrix(benchmark::State &state)
{
    run(state, [] {
        const Project &data = project();
        return ThemeMatrixFormatter::codeByRecordingCSV(data.codes, data.assignments, data.segments, data.recordings);
    });
}

void codeBySpeakerMatrix(benchmark::State &state)
{
    run(state, [] {
        const Project &data = project();
        return ThemeMatrixFormatter::codeBySpeakerCSV(data.codes, data.assignments, data.segments, data.speakers);
    });
}

void workbookXlsx(benchmark::State &state)
{
    run(state, [] {
        const Project &data = project();
        return WorkbookFormatter::xlsx(QStringLiteral("Benchmark study"), data.codes, data.assignments, data.segments,
                                       data.recordings, data.speakers);
    });
}

void quotationTableDocx(benchmark::State &state)
{
    run(state, [] {
        const Project &data = project();
        return QuoteTableFormatter::docx(QStringLiteral("Benchmark study"), data.codes, data.assignments, data.segments,
                                         data.recordings, data.speakers);
    });
}

} // namespace

BENCHMARK(codedQuotesCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(codeByRecordingMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(codeBySpeakerMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(workbookXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(quotationTableDocx)->Unit(benchmark::kMillisecond);

extern "C" {

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
void *__libc_memalign(size_t alignment, size_t size);

void *malloc(size_t size)
{
    void *block = __libc_malloc(size);
    countAllocation(block);
    return block;
}

void *calloc(size_t count, size_t size)
{
    void *block = __libc_calloc(count, size);
    countAllocation(block);
    return block;
}

void *realloc(void *block, size_t size)
{
    countRelease(block);
    void *moved = __libc_realloc(block, size);
    countAllocation(moved ? moved : (size ? block : nullptr));
    return moved;
}

void free(void *block)
{
    countRelease(block);
    __libc_free(block);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    void *block = __libc_memalign(alignment, size);
    countAllocation(block);
    return block;
}

int posix_memalign(void **result, size_t alignment, size_t size)
{
    *result = __libc_memalign(alignment, size);
    countAllocation(*result);
    return *result ? 0 : 12; // ENOMEM
}

} // extern "C"

BENCHMARK_MAIN();
