// Speed of the speech engine with random weights of the real large-v3-turbo shapes: the encoder per 30-s
// window, the decoder per token, the word-alignment pass per window and the log-mel of an hour, combined
// into an estimate for a one-hour recording. The checkpoint (1.6 GB) is written once into the temporary
// folder and reused by later runs.

#include <BrevaneTranscription/whisper/WhisperCheckpointWriter.h>
#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// Typical speech: a window advances about 28 s and holds about 130 tokens (text and timestamps).
constexpr double kWindowsPerHour = 3600.0 / 28.0;
constexpr int kTokensPerWindow = 130;

const WhisperModel &model()
{
    static const std::unique_ptr<WhisperModel> instance = [] {
        const QString folder = QDir::tempPath() + QLatin1String("/quillet-whisper-bench-large-v3-turbo");
        if (!QFile::exists(folder + QLatin1String("/complete"))) {
            std::fprintf(stderr, "Writing a random large-v3-turbo checkpoint to %s …\n", qPrintable(folder));
            WhisperCheckpointWriter::write(folder, WhisperCheckpointWriter::largeV3Turbo(), 20240930);
            QFile marker(folder + QLatin1String("/complete"));
            if (!marker.open(QIODevice::WriteOnly))
                std::abort();
        }
        return std::make_unique<WhisperModel>(folder);
    }();
    return *instance;
}

std::vector<float> randomMel(int melCount)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> mel(size_t(melCount) * WhisperLogMel::kWindowFrames);
    for (float &v : mel)
        v = value(generator);
    return mel;
}

double peakResidentGigabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);
}

void BM_Encoder30sWindow(benchmark::State &state)
{
    const WhisperModel &m = model();
    const std::vector<float> mel = randomMel(m.config().melCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.encode(mel.data()));
    state.counters["peak_GB"] = peakResidentGigabytes();
}

void BM_DecoderPerToken(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    const std::vector<float> encoded(size_t(c.audioPositions) * size_t(c.modelWidth), 0.1f);
    WhisperModel::DecoderState decoder = m.startDecoding(encoded);
    const int prefix[] = {c.startOfTranscript, c.languageToken("en"), c.transcribe};
    int token = c.timestampBegin;
    for (auto _ : state) {
        if (decoder.length == 0 || decoder.length >= 3 + 224) {
            decoder.length = 0;
            m.decode(decoder, prefix, 3);
        }
        const std::vector<float> hidden = m.decode(decoder, &token, 1);
        const std::vector<float> logits = m.logits(hidden.data(), 1);
        token = int(std::max_element(logits.begin(), logits.begin() + c.endOfText) - logits.begin());
    }
}

void BM_AlignmentPassPerWindow(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    const std::vector<float> encoded(size_t(c.audioPositions) * size_t(c.modelWidth), 0.1f);
    WhisperModel::DecoderState decoder = m.startDecoding(encoded);
    std::vector<int> tokens = {c.startOfTranscript, c.languageToken("en"), c.transcribe, c.noTimestamps};
    for (int i = 0; i < kTokensPerWindow - 20; ++i)
        tokens.push_back(1000 + i);
    tokens.push_back(c.endOfText);
    for (auto _ : state) {
        decoder.length = 0;
        std::vector<std::vector<float>> scores;
        const std::vector<float> hidden = m.decode(decoder, tokens.data(), int(tokens.size()), &scores);
        benchmark::DoNotOptimize(m.logits(hidden.data() + 3 * size_t(c.modelWidth), int(tokens.size()) - 4,
                                          c.endOfText));
    }
}

void BM_CrossAttentionSetupPerWindow(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    const std::vector<float> encoded(size_t(c.audioPositions) * size_t(c.modelWidth), 0.1f);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.startDecoding(encoded));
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
    state.counters["peak_GB"] = peakResidentGigabytes();
}

// Combines the pieces above (each run once more here, timed by hand) into the time for one hour of speech.
void BM_OneHourEstimate(benchmark::State &state)
{
    const WhisperModel &m = model();
    const WhisperConfig &c = m.config();
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    const std::vector<float> mel = randomMel(c.melCount);
    double encoder = 0, setup = 0, token = 0, alignment = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const std::vector<float> encoded = m.encode(mel.data());
        encoder = seconds(start);
        start = Clock::now();
        WhisperModel::DecoderState decoder = m.startDecoding(encoded);
        setup = seconds(start);
        const int prefix[] = {c.startOfTranscript, c.languageToken("en"), c.transcribe};
        std::vector<float> hidden = m.decode(decoder, prefix, 3);
        start = Clock::now();
        int next = c.timestampBegin;
        for (int i = 0; i < kTokensPerWindow; ++i) {
            hidden = m.decode(decoder, &next, 1);
            const std::vector<float> logits = m.logits(hidden.data(), 1);
            next = int(std::max_element(logits.begin(), logits.begin() + c.endOfText) - logits.begin());
        }
        token = seconds(start) / kTokensPerWindow;
        std::vector<int> tokens = {c.startOfTranscript, c.languageToken("en"), c.transcribe, c.noTimestamps};
        for (int i = 0; i < kTokensPerWindow - 20; ++i)
            tokens.push_back(1000 + i);
        tokens.push_back(c.endOfText);
        start = Clock::now();
        decoder.length = 0;
        std::vector<std::vector<float>> scores;
        hidden = m.decode(decoder, tokens.data(), int(tokens.size()), &scores);
        benchmark::DoNotOptimize(m.logits(hidden.data() + 3 * size_t(c.modelWidth), int(tokens.size()) - 4, c.endOfText));
        alignment = seconds(start);
    }
    const double perWindow = encoder + setup + kTokensPerWindow * token + alignment;
    const double hour = kWindowsPerHour * perWindow;
    state.counters["encoder_s"] = encoder;
    state.counters["cross_setup_s"] = setup;
    state.counters["token_ms"] = token * 1000;
    state.counters["alignment_s"] = alignment;
    state.counters["window_s"] = perWindow;
    state.counters["hour_s"] = hour;
    state.counters["real_time_factor"] = hour / 3600.0;
    state.counters["peak_GB"] = peakResidentGigabytes();
}

} // namespace

BENCHMARK(BM_Encoder30sWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrossAttentionSetupPerWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecoderPerToken)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_AlignmentPassPerWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LogMelOneHour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneHourEstimate)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    std::fprintf(stderr, "float16 kernels: %s, threads: %d\n", WhisperKernels::halfKernelName(),
                 WhisperKernels::availableThreads());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
