// Speed of the speech engine against the limits of the machine it runs on, both measured in the same run with
// the same threads. Random weights of the real large-v3-turbo shapes; the checkpoint (1.6 GB) is written once
// into the temporary folder and reused by later runs.
//
// First the machine: sgemm of every product shape the encoder computes, with all threads, the faster of the
// BLAS library's own threading and the engine's tiles (engine_products_x: the tiles' time over the faster),
// and a parallel streaming read. Then the engine: the encoder per 30-s window, the
// decoder per token, the word-alignment pass per window, and the one-hour estimate they add up to. Two
// ratios compare them:
//   encoder_efficiency = (encoder FLOPs at the measured sgemm rates) / measured encoder time
//   decoder_efficiency = (bytes one step must read at the bandwidth measured in turns with the steps)
//                        / measured token time
// Every figure is printed beside the load average, since the machine may be shared. Threads: all cores, or
// QUILLET_BENCH_THREADS.

#include "WhisperBenchSupport.h"

#include <BrevaneTranscription/SpeechEnvironment.h>

#include <BrevaneTranscription/whisper/WhisperBlas.h>
#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>
#include <BrevaneTranscription/whisper/WhisperProfile.h>
#include <BrevaneTranscription/whisper/WhisperThreads.h>

#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <omp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace {

// Typical speech: a window advances about 28 s and holds about 130 tokens (text and timestamps).
constexpr double kWindowsPerHour = 3600.0 / 28.0;
constexpr int kTokensPerWindow = 130;

using WhisperBench::alignmentPass;
using WhisperBench::alignmentTokens;
using WhisperBench::Clock;
using WhisperBench::loadAverage;
using WhisperBench::randomMel;
using WhisperBench::secondsSince;

// A positive whole number from the environment variable `name`, else `otherwise`.
int setting(const char *name, int otherwise)
{
    const char *value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : otherwise;
}

int benchThreads()
{
    return setting("QUILLET_BENCH_THREADS", WhisperThreads::availableProcessors());
}

const WhisperModel &model()
{
    static const std::unique_ptr<WhisperModel> instance = [] {
        WhisperThreads::useFixed(benchThreads());
        return std::make_unique<WhisperModel>(WhisperBench::randomCheckpointFolder());
    }();
    return *instance;
}

double peakResidentGigabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);
}

// ---- The machine ---------------------------------------------------------------------------------------

struct Product
{
    const char *name;
    int rows, inputs, outputs;
    int perLayer; // how many times one encoder layer computes it (0: once per window)
};

// The encoder's products for one window of the large-v3-turbo shape. Attention has no product of its own
// here: its FLOPs are held to the rate of the best of these shapes, the limit a perfect kernel would reach.
std::vector<Product> encoderProducts(const WhisperConfig &c)
{
    const int d = c.modelWidth, n = c.audioPositions, f = c.encoderFeedForward;
    return { { "conv1", 2 * n, c.melCount * 3, d, 0 },
             { "conv2", n, 3 * d, d, 0 },
             { "qkv", n, d, 3 * d, 1 },
             { "out", n, d, d, 1 },
             { "fc1", n, d, f, 1 },
             { "fc2", n, f, d, 1 } };
}

double flops(const Product &p)
{
    return 2.0 * p.rows * double(p.inputs) * p.outputs;
}

double attentionFlopsPerLayer(const WhisperConfig &c)
{
    return 2.0 * 2.0 * double(c.audioPositions) * c.audioPositions * c.modelWidth;
}

// The best of a few runs of one product shape, with all the engine's threads, both ways the machine can
// compute it: one call to the BLAS library spread over the threads (the library at its best, whose results
// change with the thread count), and the engine's own split into tiles of single-threaded calls (whose
// results do not). The faster is the machine's limit; the other tells what the engine's way costs.
struct ProductRates
{
    double library = 0, engine = 0; // FLOP/s
};

ProductRates sgemmRates(const Product &p)
{
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> x(size_t(p.rows) * size_t(p.inputs)), w(size_t(p.outputs) * size_t(p.inputs)),
        y(size_t(p.rows) * size_t(p.outputs));
    for (float &v : x)
        v = value(generator);
    for (float &v : w)
        v = value(generator);
    const auto library = [&] {
        WhisperBlas::functions().sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, p.rows, p.outputs, p.inputs, 1.0f,
                                       x.data(), p.inputs, w.data(), p.inputs, 0.0f, y.data(), p.outputs);
    };
    const auto engine = [&] {
        WhisperKernels::matmulTransposed(x.data(), p.rows, p.inputs, w.data(), p.outputs, y.data(), p.outputs);
    };
    library();
    engine();
    double bestLibrary = 1e30, bestEngine = 1e30;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        library();
        bestLibrary = std::min(bestLibrary, secondsSince(start));
        start = Clock::now();
        engine();
        bestEngine = std::min(bestEngine, secondsSince(start));
    }
    benchmark::DoNotOptimize(y.data());
    return { flops(p) / bestLibrary, flops(p) / bestEngine };
}

__attribute__((target("avx2"))) double streamRead(const float *data, size_t count)
{
    double total = 0;
#pragma omp parallel reduction(+ : total)
    {
        __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps(), sum2 = _mm256_setzero_ps(),
               sum3 = _mm256_setzero_ps();
#pragma omp for schedule(static)
        for (long i = 0; i < long(count); i += 32) {
            sum0 = _mm256_add_ps(sum0, _mm256_loadu_ps(data + i));
            sum1 = _mm256_add_ps(sum1, _mm256_loadu_ps(data + i + 8));
            sum2 = _mm256_add_ps(sum2, _mm256_loadu_ps(data + i + 16));
            sum3 = _mm256_add_ps(sum3, _mm256_loadu_ps(data + i + 24));
        }
        float lanes[8];
        _mm256_storeu_ps(lanes, _mm256_add_ps(_mm256_add_ps(sum0, sum1), _mm256_add_ps(sum2, sum3)));
        for (const float lane : lanes)
            total += lane;
    }
    return total;
}

// 1 GiB, far past every cache, written once by the threads that will read it.
const std::vector<float> &streamBuffer()
{
    static const std::vector<float> data = [] {
        std::vector<float> values(size_t(1) << 28);
#pragma omp parallel for schedule(static)
        for (long i = 0; i < long(values.size()); ++i)
            values[size_t(i)] = float(i & 255);
        return values;
    }();
    return data;
}

// Bytes per second of one plain parallel read of the buffer.
double streamOnce()
{
    const std::vector<float> &data = streamBuffer();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(streamRead(data.data(), data.size()));
    return double(data.size() * sizeof(float)) / secondsSince(start);
}

// The best of five passes.
double streamingBandwidth()
{
    double best = 0;
    for (int pass = 0; pass < 5; ++pass)
        best = std::max(best, streamOnce());
    return best;
}

// The cost of handing work to the thread team and taking it back: an empty parallel region.
double handOffSeconds()
{
    constexpr int rounds = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
#pragma omp parallel
        benchmark::ClobberMemory();
    }
    return secondsSince(start) / rounds;
}

struct Machine
{
    std::vector<std::pair<std::string, double>> rates; // FLOP/s per product shape
    double bestRate = 0;
    // Every encoder product of a window through the engine's tiles, against the faster way: 1 when the tiles
    // are the faster.
    double engineProducts = 0;
    double encoderBoundSeconds = 0; // one window, every product at its own shape's rate
    double bandwidth = 0; // bytes per second
    double handOff = 0; // seconds per parallel region
    double load = 0;
};

Machine measureMachine(const WhisperConfig &c)
{
    Machine machine;
    machine.load = loadAverage();
    double engineSeconds = 0;
    for (const Product &p : encoderProducts(c)) {
        const ProductRates rates = sgemmRates(p);
        const double rate = std::max(rates.library, rates.engine),
                     count = p.perLayer ? p.perLayer * c.encoderLayers : 1;
        machine.rates.emplace_back(p.name, rate);
        machine.bestRate = std::max(machine.bestRate, rate);
        machine.encoderBoundSeconds += flops(p) / rate * count;
        engineSeconds += flops(p) / rates.engine * count;
    }
    machine.engineProducts = engineSeconds / machine.encoderBoundSeconds;
    machine.encoderBoundSeconds += attentionFlopsPerLayer(c) * c.encoderLayers / machine.bestRate;
    machine.bandwidth = streamingBandwidth();
    machine.handOff = handOffSeconds();
    return machine;
}

void reportMachine(benchmark::State &state, const Machine &machine)
{
    for (const auto &[name, rate] : machine.rates)
        state.counters[std::string("sgemm_") + name + "_GFLOPs"] = rate / 1e9;
    state.counters["engine_products_x"] = machine.engineProducts;
    state.counters["stream_GBs"] = machine.bandwidth / 1e9;
    state.counters["handoff_us"] = machine.handOff * 1e6;
    state.counters["load_before"] = machine.load;
}

// Seconds to read, with all threads and nothing else to do, exactly the memory a step reads, where it lies:
// the same pages and whatever of them the caches keep from step to step.
__attribute__((target("avx2"))) double readInPlace(const std::vector<WhisperModel::Block> &blocks)
{
    const auto start = Clock::now();
    double total = 0;
#pragma omp parallel reduction(+ : total)
    {
        __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
        for (const WhisperModel::Block &block : blocks) {
            const auto *data = static_cast<const float *>(block.data);
            const long count = long(block.bytes / sizeof(float)) / 16 * 16;
#pragma omp for schedule(static) nowait
            for (long i = 0; i < count; i += 16) {
                sum0 = _mm256_add_ps(sum0, _mm256_loadu_ps(data + i));
                sum1 = _mm256_add_ps(sum1, _mm256_loadu_ps(data + i + 8));
            }
        }
        float lanes[8];
        _mm256_storeu_ps(lanes, _mm256_add_ps(sum0, sum1));
        for (const float lane : lanes)
            total += lane;
    }
    benchmark::DoNotOptimize(total);
    return secondsSince(start);
}

// Decoding steps and the machine's bandwidth measured in turns: a streaming pass, a read of the step's own
// memory in place, then a few tokens, again and again. On a shared host the bandwidth moves by half within
// seconds, so a bound measured once before or after would set a fast step against a slow moment or the
// reverse. The bound of a round is the faster of the two reads (the step's memory can read faster than a
// fresh gigabyte when the caches keep some of it), and the efficiency is the sum of the bound times over the
// sum of the measured times; nothing is picked.
struct DecoderRun
{
    double stepBytes = 0; // what one step with its logits reads (WhisperModel::stepReads), the mean over rounds
    double cacheBytes = 0; // of which the caches: cross-attention keys and values, the self-attention cache
    double token = 0; // seconds per token, the mean over every round
    double bandwidth = 0; // bytes per second of the bound over the same rounds (their harmonic mean)
    double streamBandwidth = 0; // of the plain streaming passes alone
    double efficiency = 0;
};

DecoderRun measureDecoder(const WhisperModel &m, WhisperModel::DecoderState &decoder)
{
    constexpr int rounds = 14, tokensPerRound = 16;
    const WhisperConfig &c = m.config();
    const int prefix[] = { c.startOfTranscript, c.languageToken("en"), c.transcribe };
    decoder.length = 0;
    m.decode(decoder, prefix, 3);
    int next = c.timestampBegin;
    std::vector<float> logits;
    m.decodeLogits(decoder, next, logits); // the first token after the prefix wakes the threads and the caches
    const auto bytesOf = [](const std::vector<WhisperModel::Block> &blocks) {
        double bytes = 0;
        for (const WhisperModel::Block &block : blocks)
            bytes += double(block.bytes);
        return bytes;
    };
    const double weightBytes = bytesOf(m.stepReads(WhisperModel::DecoderState {}));
    DecoderRun run;
    double bound = 0, streamBound = 0, measured = 0;
    for (int round = 0; round < rounds; ++round) {
        // The self-attention cache grows with every token: a round's steps are counted at its first, a little
        // under what they read.
        const std::vector<WhisperModel::Block> blocks = m.stepReads(decoder);
        const double bytesPerStep = bytesOf(blocks);
        run.stepBytes += bytesPerStep / rounds;
        run.cacheBytes += (bytesPerStep - weightBytes) / rounds;
        const double streaming = streamOnce();
        readInPlace(blocks); // the first read after the streaming pass finds the caches emptied by it
        const double inPlace = bytesPerStep / readInPlace(blocks);
        const double bandwidth = std::max(streaming, inPlace);
        streamBound += tokensPerRound * bytesPerStep / streaming;
        const auto start = Clock::now();
        for (int i = 0; i < tokensPerRound; ++i) {
            m.decodeLogits(decoder, next, logits);
            next = WhisperKernels::argmax(logits.data(), c.endOfText);
        }
        measured += secondsSince(start);
        bound += tokensPerRound * bytesPerStep / bandwidth;
    }
    run.token = measured / (rounds * tokensPerRound);
    run.bandwidth = rounds * tokensPerRound * run.stepBytes / bound;
    run.streamBandwidth = rounds * tokensPerRound * run.stepBytes / streamBound;
    run.efficiency = bound / measured;
    return run;
}

// ---- The engine ----------------------------------------------------------------------------------------

struct EngineTimes
{
    double firstEncoder = 0; // the first window also widens the weights the model keeps
    double encoder = 0;
    double setup = 0;
    DecoderRun decoding;
    double alignment = 0;
};

EngineTimes measureEngine(const WhisperModel &m, int windows)
{
    const WhisperConfig &c = m.config();
    const std::vector<float> mel = randomMel(c.melCount);
    EngineTimes times;
    auto start = Clock::now();
    std::vector<float> encoded = m.encode(mel.data());
    times.firstEncoder = secondsSince(start);
    double best = 1e30;
    for (int i = 0; i < windows; ++i) {
        start = Clock::now();
        encoded = m.encode(mel.data());
        best = std::min(best, secondsSince(start));
    }
    times.encoder = best;
    m.startDecoding(encoded); // widens what it keeps
    start = Clock::now();
    WhisperModel::DecoderState decoder = m.startDecoding(encoded);
    times.setup = secondsSince(start);
    times.decoding = measureDecoder(m, decoder);
    const std::vector<int> tokens = alignmentTokens(c, kTokensPerWindow - 20);
    alignmentPass(m, decoder, tokens);
    times.alignment = alignmentPass(m, decoder, tokens);
    return times;
}

// The machine, then the engine, then the machine again: the limits are the better of the two measurements,
// the load is reported at every step.
void BM_EngineAgainstMachine(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    for (auto _ : state) {
        const Machine before = measureMachine(c);
        const EngineTimes engine = measureEngine(m, 3);
        const double loadDuring = loadAverage();
        const Machine after = measureMachine(c);
        const double encoderBound = std::min(before.encoderBoundSeconds, after.encoderBoundSeconds);
        reportMachine(state, after.encoderBoundSeconds < before.encoderBoundSeconds ? after : before);
        state.counters["load_engine"] = loadDuring;
        state.counters["load_after"] = after.load;
        state.counters["encoder_bound_s"] = encoderBound;
        state.counters["encoder_s"] = engine.encoder;
        state.counters["encoder_first_s"] = engine.firstEncoder;
        state.counters["encoder_efficiency"] = encoderBound / engine.encoder;
        const DecoderRun &decoding = engine.decoding;
        state.counters["token_bound_ms"] = decoding.stepBytes / decoding.bandwidth * 1000;
        state.counters["token_ms"] = decoding.token * 1000;
        state.counters["token_bound_GBs"] = decoding.bandwidth / 1e9;
        state.counters["token_stream_GBs"] = decoding.streamBandwidth / 1e9;
        state.counters["decoder_efficiency"] = decoding.efficiency;
        state.counters["decoder_efficiency_weights_only"]
            = decoding.efficiency * (decoding.stepBytes - decoding.cacheBytes) / decoding.stepBytes;
        state.counters["cross_setup_s"] = engine.setup;
        state.counters["alignment_s"] = engine.alignment;
        const double window = engine.encoder + engine.setup + kTokensPerWindow * decoding.token + engine.alignment;
        state.counters["window_s"] = window;
        state.counters["hour_s"] = kWindowsPerHour * window;
        state.counters["real_time_factor"] = kWindowsPerHour * window / 3600.0;
        state.counters["kept_GB"] = double(m.keptWidenedBytes()) / 1e9;
        state.counters["peak_GB"] = peakResidentGigabytes();
    }
}

// Where one encoder layer's and one decoding step's time goes, from the engine's own timing hook. Each row
// includes the thread hand-offs of its operation; the hand-off row is their count times the cost of an empty
// parallel region measured just before.
void printBreakdown(const char *title, const WhisperProfile::Totals &totals, double divisor, double wall,
                    double handOff)
{
    std::fprintf(stderr, "%s (load %.2f): %.3f ms\n", title, loadAverage(), wall / divisor * 1000);
    double timed = 0;
    for (int op = 0; op < WhisperProfile::kOpCount; ++op) {
        if (totals.calls[size_t(op)] == 0)
            continue;
        timed += totals.seconds[size_t(op)];
        std::fprintf(stderr, "  %-12s %9.3f ms  %5.1f %%\n", WhisperProfile::name(WhisperProfile::Op(op)),
                     totals.seconds[size_t(op)] / divisor * 1000, 100 * totals.seconds[size_t(op)] / wall);
    }
    std::fprintf(stderr, "  %-12s %9.3f ms  %5.1f %%  (%.1f hand-offs, included above)\n", "hand-offs",
                 double(totals.parallelRegions) * handOff / divisor * 1000,
                 100 * double(totals.parallelRegions) * handOff / wall, double(totals.parallelRegions) / divisor);
    std::fprintf(stderr, "  %-12s %9.3f ms  %5.1f %%\n", "untimed", (wall - timed) / divisor * 1000,
                 100 * (wall - timed) / wall);
}

void BM_PerOperationBreakdown(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    const std::vector<float> mel = randomMel(c.melCount);
    for (auto _ : state) {
        const double handOff = handOffSeconds();
        std::vector<float> encoded = m.encode(mel.data()); // keeps what it keeps before the timed run
        WhisperProfile::reset();
        WhisperProfile::setEnabled(true);
        auto start = Clock::now();
        encoded = m.encode(mel.data());
        const double encoder = secondsSince(start);
        WhisperProfile::setEnabled(false);
        WhisperProfile::Totals totals = WhisperProfile::totals();
        const double convolution = totals.seconds[size_t(WhisperProfile::Op::Convolution)];
        std::fprintf(stderr, "\nencoder window %.3f s, of which convolutions %.3f s; per layer:\n", encoder,
                     convolution);
        totals.seconds[size_t(WhisperProfile::Op::Convolution)] = 0;
        totals.calls[size_t(WhisperProfile::Op::Convolution)] = 0;
        printBreakdown("one encoder layer", totals, c.encoderLayers, encoder - convolution, handOff);

        WhisperModel::DecoderState decoder = m.startDecoding(encoded);
        const int prefix[] = { c.startOfTranscript, c.languageToken("en"), c.transcribe };
        m.decode(decoder, prefix, 3);
        constexpr int steps = 64;
        WhisperProfile::reset();
        WhisperProfile::setEnabled(true);
        start = Clock::now();
        int next = c.timestampBegin;
        std::vector<float> logits;
        for (int i = 0; i < steps; ++i) {
            m.decodeLogits(decoder, next, logits);
            next = WhisperKernels::argmax(logits.data(), c.endOfText);
        }
        const double decoding = secondsSince(start);
        WhisperProfile::setEnabled(false);
        printBreakdown("one decoding step", WhisperProfile::totals(), steps, decoding, handOff);
        state.counters["handoff_us"] = handOff * 1e6;
        state.counters["load"] = loadAverage();
    }
}

// The machine alone: compare BLAS kernel choices (OPENBLAS_CORETYPE) or thread counts quickly.
void BM_MachineLimits(benchmark::State &state)
{
    const WhisperConfig &c = model().config();
    for (auto _ : state) {
        const Machine machine = measureMachine(c);
        reportMachine(state, machine);
        state.counters["encoder_bound_s"] = machine.encoderBoundSeconds;
    }
}

// Decoding steps alone, in turns with the bandwidth: quick to repeat when the load changes.
void BM_DecoderStep(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    const std::vector<float> encoded(size_t(c.audioPositions) * size_t(c.modelWidth), 0.1f);
    WhisperModel::DecoderState decoder = m.startDecoding(encoded);
    for (auto _ : state) {
        const DecoderRun run = measureDecoder(m, decoder);
        state.counters["token_ms"] = run.token * 1000;
        state.counters["bound_GBs"] = run.bandwidth / 1e9;
        state.counters["stream_GBs"] = run.streamBandwidth / 1e9;
        state.counters["decoder_efficiency"] = run.efficiency;
    }
    state.counters["load"] = loadAverage();
}

// ---- Contention ----------------------------------------------------------------------------------------

// Processes that each keep one processor busy, at normal priority, as other programs on a researcher's
// computer would: this program itself, started with --spin.
class BusyProcesses
{
public:
    explicit BusyProcesses(int count)
    {
        const std::string parent = std::to_string(getpid());
        for (int i = 0; i < count; ++i) {
            char name[] = "WhisperEngineBench", spin[] = "--spin";
            std::string parentArgument = parent;
            char *arguments[] = { name, spin, parentArgument.data(), nullptr };
            pid_t pid = 0;
            if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0) {
                std::perror("posix_spawn");
                std::abort();
            }
            m_processes.push_back(pid);
        }
    }
    ~BusyProcesses()
    {
        for (const pid_t pid : m_processes)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_processes)
            waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;

    // The processor seconds they have used so far.
    double seconds() const
    {
        double ticks = 0;
        for (const pid_t pid : m_processes) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // Fields after the command's closing parenthesis: state is the 3rd field, utime and stime the 14th
            // and 15th.
            std::istringstream fields(line.substr(line.rfind(')') + 2));
            std::string field;
            for (int i = 3; i <= 15 && fields >> field; ++i)
                if (i >= 14)
                    ticks += std::stod(field);
        }
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

private:
    std::vector<pid_t> m_processes;
};

// A spinning process's whole life: until killed, or until the benchmark that started it is gone.
[[noreturn]] void spin(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        std::_Exit(0);
    volatile unsigned long counter = 0;
    for (;;)
        counter = counter + 1;
}

// Processor seconds used by everything but this process and the busy processes, over a stretch of time: how
// quiet the machine was apart from the contention the benchmark makes.
class Background
{
public:
    explicit Background(const BusyProcesses &busy)
        : m_busy(busy)
        , m_start(now())
    { }
    // Processors kept busy by other programs since construction.
    double processors() const
    {
        const Sample end = now();
        const double elapsed = (end.times.total - m_start.times.total) / std::max(1, end.times.processors);
        const double others
            = (end.times.busy - m_start.times.busy) - (end.own - m_start.own) - (end.busy - m_start.busy);
        return elapsed > 0 ? std::max(0.0, others / elapsed) : 0;
    }

private:
    struct Sample
    {
        WhisperThreads::ProcessorTimes times;
        double own = 0, busy = 0;
    };
    Sample now() const
    {
        std::ifstream file("/proc/stat");
        const std::string text { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
        timespec own {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
        return { WhisperThreads::parseProcessorTimes(text, {}, double(sysconf(_SC_CLK_TCK))),
                 double(own.tv_sec) + double(own.tv_nsec) * 1e-9, m_busy.seconds() };
    }
    const BusyProcesses &m_busy;
    Sample m_start;
};

// How the engine picks its threads in a contention run.
struct ThreadPolicy
{
    std::string name;
    std::function<void(int processors, int busy)> apply;
};

// QUILLET_BENCH_CONTENTION names the policies, comma-separated: "fixed" (all processors, the engine's count
// before it followed free processors), "free" (following free processors, none reserved) and "ideal" (a
// fixed count of the processors not kept busy: what perfect knowledge of the contention would give).
std::vector<ThreadPolicy> contentionPolicies()
{
    const char *value = std::getenv("QUILLET_BENCH_CONTENTION");
    std::istringstream names(value && *value ? value : "fixed,free");
    std::vector<ThreadPolicy> policies;
    for (std::string name; std::getline(names, name, ',');) {
        if (name == "fixed")
            policies.push_back({ "fixed", [](int processors, int) { WhisperThreads::useFixed(processors); } });
        else if (name == "free")
            policies.push_back({ "free", [](int, int) { WhisperThreads::followFreeProcessors(0); } });
        else if (name == "ideal")
            policies.push_back(
                { "ideal", [](int processors, int busy) { WhisperThreads::useFixed(processors - busy); } });
    }
    return policies;
}

struct ContentionRow
{
    int busy = 0;
    std::string policy;
    int tokenThreads = 0, encoderThreads = 0; // the counts the last pass of each chose
    double token = 0, encoder = 0, setup = 0, alignment = 0;
    double loadBefore = 0, loadAfter = 0, background = 0;
    uint64_t resultHash = 0; // of the encoder output and the tokens decoded: the same whatever the load

    double hour() const { return kWindowsPerHour * (encoder + setup + kTokensPerWindow * token + alignment); }
};

uint64_t hashOf(const void *data, size_t bytes, uint64_t hash)
{
    const auto *byte = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ byte[i]) * 1099511628211ull;
    return hash;
}

// One measurement: the encoder over `windows` windows, the cross-attention setup, `tokens` greedy tokens and
// one word-alignment pass, each the mean of what it took (under contention the typical pass, not the
// luckiest, is what a researcher waits for). Tokens first run for a while, so that the thread count has
// measured what the processors do now.
ContentionRow measureContended(const WhisperModel &m, const std::vector<float> &mel, const BusyProcesses &busy,
                               int windows, int tokens)
{
    const WhisperConfig &c = m.config();
    ContentionRow row;
    WhisperModel::DecoderState decoder
        = m.startDecoding(std::vector<float>(size_t(c.audioPositions) * size_t(c.modelWidth), 0.1f));
    const auto settle = Clock::now();
    while (secondsSince(settle) < 0.6)
        WhisperBench::tokenTime(m, decoder, 16);
    row.loadBefore = loadAverage();
    const Background background(busy);
    std::vector<float> encoded;
    auto start = Clock::now();
    for (int i = 0; i < windows; ++i)
        encoded = m.encode(mel.data());
    row.encoder = secondsSince(start) / windows;
    row.encoderThreads = WhisperThreads::lastTeam(WhisperThreads::Grain::Coarse);
    start = Clock::now();
    decoder = m.startDecoding(encoded);
    row.setup = secondsSince(start);
    const int prefix[] = { c.startOfTranscript, c.languageToken("en"), c.transcribe };
    m.decode(decoder, prefix, 3);
    std::vector<int> decoded;
    std::vector<float> logits;
    int next = c.timestampBegin;
    start = Clock::now();
    for (int i = 0; i < tokens; ++i) {
        m.decodeLogits(decoder, next, logits);
        next = WhisperKernels::argmax(logits.data(), c.endOfText);
        decoded.push_back(next);
    }
    row.token = secondsSince(start) / tokens;
    row.tokenThreads = WhisperThreads::lastTeam(WhisperThreads::Grain::Fine);
    row.alignment = alignmentPass(m, decoder, alignmentTokens(c, kTokensPerWindow - 20));
    row.background = background.processors();
    row.loadAfter = loadAverage();
    row.resultHash = hashOf(encoded.data(), encoded.size() * sizeof(float), 1469598103934665603ull);
    row.resultHash = hashOf(decoded.data(), decoded.size() * sizeof(int), row.resultHash);
    return row;
}

// The engine on a busy computer: k of the machine's n processors kept busy by spinning processes at normal
// priority, for k = 1, 2 and n/2, each measured right after the same measurement on the quiet machine (on a
// shared machine the quiet moments move, so each busy figure has its own quiet one), for every thread policy.
// Each pair gives a token, an encoder window and the one-hour estimate, quiet and busy, and the busy one's
// ratio to the quiet one beside the goal, 1.3 × n/(n − k); the load average; and how many processors other
// programs kept busy meanwhile (the background, which a quiet figure needs near zero). Every measurement
// must decode the same tokens from the same encoder output, bit for bit. Run it alone:
//   WhisperEngineBench --benchmark_filter=Contention
// QUILLET_BENCH_WINDOWS (default 1) sets the encoder windows a measurement takes and QUILLET_BENCH_TOKENS
// (default 96) its tokens.
void BM_Contention(benchmark::State &state)
{
    const WhisperModel &m = model();
    const int processors = WhisperThreads::availableProcessors();
    const std::vector<float> mel = randomMel(m.config().melCount);
    const int windows = setting("QUILLET_BENCH_WINDOWS", 1), tokens = setting("QUILLET_BENCH_TOKENS", 96);
    const std::vector<ThreadPolicy> policies = contentionPolicies();
    std::vector<int> busyCounts = { 1, 2 };
    if (processors / 2 > 2)
        busyCounts.push_back(processors / 2);
    for (auto _ : state) {
        WhisperThreads::useFixed(processors);
        m.encode(mel.data()); // widens the weights the model keeps
        std::vector<std::pair<ContentionRow, ContentionRow>> pairs; // quiet, busy
        for (const int busy : busyCounts) {
            for (const ThreadPolicy &policy : policies) {
                ContentionRow quiet, contended;
                {
                    const BusyProcesses none(0);
                    policy.apply(processors, 0);
                    quiet = measureContended(m, mel, none, windows, tokens);
                }
                {
                    const BusyProcesses spinning(busy);
                    policy.apply(processors, busy);
                    contended = measureContended(m, mel, spinning, windows, tokens);
                }
                quiet.policy = contended.policy = policy.name;
                contended.busy = busy;
                pairs.emplace_back(quiet, contended);
                std::fprintf(stderr,
                             "  k=%d %-6s token %.2f -> %.2f ms (%d -> %d threads), encoder %.2f -> %.2f s (%d -> %d "
                             "threads), load %.2f -> %.2f, background %.2f -> %.2f\n",
                             busy, policy.name.c_str(), quiet.token * 1000, contended.token * 1000, quiet.tokenThreads,
                             contended.tokenThreads, quiet.encoder, contended.encoder, quiet.encoderThreads,
                             contended.encoderThreads, quiet.loadBefore, contended.loadAfter, quiet.background,
                             contended.background);
            }
        }
        std::fprintf(stderr,
                     "\nContention on %d processors: k kept busy, each beside its own quiet measurement; the goal for "
                     "the ratios is 1.3 × n/(n − k).\n"
                     "  k  policy  threads (token/encoder)  token ms quiet -> busy     ×  encoder s quiet -> busy     ×"
                     "  hour s quiet -> busy     ×  goal  load          background\n",
                     processors);
        bool same = true;
        for (const auto &[quiet, contended] : pairs) {
            const double goal = 1.3 * processors / double(processors - contended.busy);
            const double tokenRatio = contended.token / quiet.token, encoderRatio = contended.encoder / quiet.encoder,
                         hourRatio = contended.hour() / quiet.hour();
            std::fprintf(stderr,
                         "  %d  %-6s  %d/%d -> %d/%d           %7.2f -> %7.2f  %5.2f  %7.2f -> %7.2f  %5.2f  %6.0f -> "
                         "%6.0f  %5.2f  %4.2f  %5.2f-%5.2f   %.2f, %.2f\n",
                         contended.busy, contended.policy.c_str(), quiet.tokenThreads, quiet.encoderThreads,
                         contended.tokenThreads, contended.encoderThreads, quiet.token * 1000, contended.token * 1000,
                         tokenRatio, quiet.encoder, contended.encoder, encoderRatio, quiet.hour(), contended.hour(),
                         hourRatio, goal, quiet.loadBefore, contended.loadAfter, quiet.background,
                         contended.background);
            const std::string key = contended.policy + "_k" + std::to_string(contended.busy);
            state.counters[key + "_token_x"] = tokenRatio;
            state.counters[key + "_encoder_x"] = encoderRatio;
            state.counters[key + "_hour_x"] = hourRatio;
            same = same && quiet.resultHash == pairs.front().first.resultHash
                && contended.resultHash == pairs.front().first.resultHash;
        }
        std::fprintf(stderr, "  results %s\n",
                     same ? "bit-identical in every measurement" : "DIFFER between measurements");
        state.counters["identical"] = same ? 1 : 0;
    }
    state.counters["load"] = loadAverage();
}

void BM_LogMelOneHour(benchmark::State &state)
{
    std::vector<float> samples(size_t(3600) * WhisperLogMel::kSampleRate);
    std::mt19937 generator(3);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (float &s : samples)
        s = noise(generator);
    const WhisperLogMel logMel(128);
    for (auto _ : state)
        benchmark::DoNotOptimize(logMel.compute(samples.data(), samples.size(), WhisperLogMel::kWindowSamples));
    state.counters["load"] = loadAverage();
    state.counters["peak_GB"] = peakResidentGigabytes();
}

} // namespace

BENCHMARK(BM_EngineAgainstMachine)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PerOperationBreakdown)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MachineLimits)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DecoderStep)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LogMelOneHour)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine's threads wait as they do in the application.
[[gnu::section(".preinit_array"), gnu::used]] static void (*prepareSpeechFirst)(int, char **, char **)
    = &prepareSpeechEnvironment;

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--spin") == 0)
        spin(pid_t(std::atol(argv[2])));
    const int threads = benchThreads();
    WhisperThreads::useFixed(threads);
    std::fprintf(stderr, "float16 kernels: %s, BLAS kernels: %s, threads: %d, %s\n", WhisperKernels::halfKernelName(),
                 WhisperKernels::blasKernelName(), threads, speechWaitSettings());
    // The contention run only when a filter names it: it keeps processors busy on purpose, for many minutes.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && std::strstr(argv[i], "Contention"))
            benchmark::RegisterBenchmark("BM_Contention", BM_Contention)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
