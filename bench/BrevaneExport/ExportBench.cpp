// A 200-recording project: 100,000 segments, 400 speakers, 150 codes in a two-level codebook and 20,000 coded
// excerpts (plus 2,000 rejected suggestions). Run: ./build/bench/BrevaneExport/BrevaneExportBench
//
// Besides the time, each benchmark reports the size of what it produced and the peak heap it held above what
// was in use before the run, to show that memory follows the output.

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

struct Project
{
    QList<Recording> recordings;
    QList<Speaker> speakers;
    QList<Segment> segments;
    QList<Code> codes;
    QList<CodeAssignment> assignments;
    QList<CodedQuoteRow> quoteRows;
};

Project makeProject()
{
    QRandomGenerator random(20'240'601);
    Project project;
    for (int index = 0; index < 200; ++index) {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = QStringLiteral("Interview %1").arg(index + 1, 3, 10, QChar(u'0'));
        project.recordings << recording;
        for (int voice = 0; voice < 2; ++voice) {
            project.speakers << Speaker{QUuid::createUuid(), recording.id, QStringLiteral("SPEAKER_0%1").arg(voice),
                                        voice == 0 ? QStringLiteral("Interviewer") : QStringLiteral("Participant %1").arg(index + 1),
                                        QStringLiteral("#336699")};
        }
        for (int line = 0; line < 500; ++line) {
            Segment segment;
            segment.id = QUuid::createUuid();
            segment.recordingId = recording.id;
            segment.speakerId = project.speakers.at(index * 2 + line % 2).id;
            segment.start = line * 7.3;
            segment.end = segment.start + 6.9;
            segment.orderIndex = line;
            segment.text = QStringLiteral("We talked about the cost of care, the waiting lists and whether anyone "
                                          "would listen, \"honestly\", line %1.").arg(line);
            project.segments << segment;
        }
    }
    for (int parent = 0; parent < 30; ++parent) {
        Code code;
        code.id = QUuid::createUuid();
        code.name = QStringLiteral("Theme %1").arg(parent + 1);
        code.colorHex = QStringLiteral("#aa5500");
        code.definition = QStringLiteral("What participants said about theme %1.").arg(parent + 1);
        project.codes << code;
        for (int child = 0; child < 4; ++child) {
            Code subcode = code;
            subcode.id = QUuid::createUuid();
            subcode.name = QStringLiteral("Aspect %1.%2").arg(parent + 1).arg(child + 1);
            subcode.parentId = code.id;
            project.codes << subcode;
        }
    }

    QHash<QUuid, const Recording *> recordingById;
    for (const Recording &recording : project.recordings) {
        recordingById.insert(recording.id, &recording);
    }
    QHash<QUuid, const Speaker *> speakerById;
    for (const Speaker &speaker : project.speakers) {
        speakerById.insert(speaker.id, &speaker);
    }
    for (int index = 0; index < 22'000; ++index) {
        const Segment &segment = project.segments.at(random.bounded(qsizetype(project.segments.size())));
        const Code &code = project.codes.at(random.bounded(qsizetype(project.codes.size())));
        CodeAssignment assignment;
        assignment.id = QUuid::createUuid();
        assignment.segmentId = segment.id;
        assignment.codeId = code.id;
        assignment.status = index < 20'000 ? CodeAssignmentStatus::accepted : CodeAssignmentStatus::rejected;
        assignment.source = index < 20'000 ? CodeAssignmentSource::manual : CodeAssignmentSource::aiSuggested;
        if (index >= 20'000) {
            assignment.aiRationale = QStringLiteral("Mentions waiting, twice");
        }
        assignment.rangeStart = random.bounded(20);
        assignment.rangeEnd = assignment.rangeStart + 40;
        project.assignments << assignment;

        project.quoteRows << CodedQuoteRow{code.name,
                                           assignment.quotedText(segment.text),
                                           recordingById.value(segment.recordingId)->displayName,
                                           Timecode::shortTimecode(segment.start),
                                           speakerById.value(*segment.speakerId)->displayName,
                                           rawValue(assignment.status),
                                           rawValue(assignment.source),
                                           assignment.aiRationale};
    }
    return project;
}

const Project &project()
{
    static const Project instance = makeProject();
    return instance;
}

// Heap bytes in use, counted by wrapping the C allocator: Qt's containers allocate with malloc, so this sees
// every byte the formatters hold, which the resident set (already grown by the fixture) does not show.
std::atomic<qint64> heapInUse{0};
std::atomic<qint64> heapPeak{0};

void countAllocation(void *block)
{
    if (block) {
        const qint64 now = heapInUse += qint64(malloc_usable_size(block));
        qint64 peak = heapPeak.load(std::memory_order_relaxed);
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
        }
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

    double growthMegabytes() const
    {
        return double(heapPeak.load() - m_start) / (1024.0 * 1024.0);
    }

private:
    qint64 m_start = 0;
};

template<typename Produce>
void run(benchmark::State &state, Produce produce)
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
        return ThemeMatrixFormatter::codeByRecordingCSV(data.codes, data.assignments, data.segments,
                                                        data.recordings);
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
        return WorkbookFormatter::xlsx(QStringLiteral("Benchmark study"), data.codes, data.assignments,
                                       data.segments, data.recordings, data.speakers);
    });
}

void quotationTableDocx(benchmark::State &state)
{
    run(state, [] {
        const Project &data = project();
        return QuoteTableFormatter::docx(QStringLiteral("Benchmark study"), data.codes, data.assignments,
                                         data.segments, data.recordings, data.speakers);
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
