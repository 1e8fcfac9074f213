// A 15-minute recording of synthesised speech (the flite dialogues, repeated with two seconds between them)
// through the whole transcription pipeline on the Whisper engine with random weights of the real
// large-v3-turbo shapes, timed end to end, and compared with what the engine's own figures measured in the
// same run (before and after it, their mean) predict for the windows and tokens the run actually decoded:
//   estimate = windows × (encoder + cross-attention setup + alignment pass) + tokens × token time
// Random weights make the text gibberish, and the decoder's fallbacks retry windows at higher temperatures;
// every token of every try is counted. Takes several minutes:
//   WhisperPipelineBench
#include "DialogueFixture.h"
#include "WhisperBenchSupport.h"

#include <BrevaneTranscription/SpeechEnvironment.h>

#include <BrevaneTranscription/AudioConverter.h>
#include <BrevaneTranscription/TranscriptionEngine.h>
#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>
#include <BrevaneTranscription/whisper/WhisperProfile.h>
#include <BrevaneTranscription/whisper/WhisperRecognizerProvider.h>
#include <BrevaneTranscription/whisper/WhisperThreads.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace TranscriptionFixtures;

namespace {

constexpr int kMinutes = 15;

using WhisperBench::Clock;
using WhisperBench::loadAverage;
using WhisperBench::secondsSince;

struct EngineFigures
{
    double encoder = 0, setup = 0, token = 0, alignment = 0;
};

// The engine's figures with the recognizer's threads (the free processors, one left to the rest of the
// program), on its own copy of the model.
EngineFigures measureEngine(const QString &folder)
{
    WhisperThreads::followFreeProcessors(1);
    const WhisperModel m(folder);
    const WhisperConfig &c = m.config();
    const std::vector<float> mel = WhisperBench::randomMel(c.melCount);
    EngineFigures figures;
    std::vector<float> encoded = m.encode(mel.data()); // widens what the model keeps
    auto start = Clock::now();
    encoded = m.encode(mel.data());
    figures.encoder = secondsSince(start);
    m.startDecoding(encoded);
    start = Clock::now();
    WhisperModel::DecoderState decoder = m.startDecoding(encoded);
    figures.setup = secondsSince(start);
    constexpr int tokens = 130;
    figures.token = WhisperBench::tokenTime(m, decoder, tokens);
    const std::vector<int> text = WhisperBench::alignmentTokens(c, tokens - 20);
    WhisperBench::alignmentPass(m, decoder, text);
    figures.alignment = WhisperBench::alignmentPass(m, decoder, text);
    return figures;
}

void BM_FifteenMinutesThroughThePipeline(benchmark::State &state)
{
    if (!toolsAvailable()) {
        state.SkipWithError("flite and sox are needed");
        return;
    }
    QTemporaryDir folder;
    const QString path
        = repeatedDialogues(folder.path(), kMinutes, QStringLiteral("recording-%1min.wav").arg(kMinutes));
    const QString checkpoint = WhisperBench::randomCheckpointFolder();

    // The provider finds the checkpoint where it installs its download.
    auto provider = std::make_shared<WhisperRecognizerProvider>();
    const QString modelsFolder = folder.filePath(QStringLiteral("models-root"));
    const QString installed = QDir(modelsFolder).filePath(provider->localModelFolder());
    QDir().mkpath(QFileInfo(installed).path());
    if (!QFile::link(checkpoint, installed))
        std::abort();

    const double loadBefore = loadAverage();
    // On a shared machine the engine's speed moves by half within minutes, so its figures are measured before
    // and after the run, and the estimate takes their mean.
    const EngineFigures before = measureEngine(checkpoint);
    const int threadsBefore = WhisperThreads::lastTeam(WhisperThreads::Grain::Fine);

    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = provider;
    settings.modelsFolder = modelsFolder;
    TranscriptionEngine pipeline(settings);
    double pipelineSeconds = 0;
    WhisperProfile::Totals totals;
    qsizetype segments = 0;
    for (auto _ : state) {
        WhisperProfile::reset();
        WhisperProfile::setEnabled(true);
        QElapsedTimer clock;
        clock.start();
        const TranscriptionPipelineResult result = pipeline.transcribe(path, QUuid::createUuid(), std::nullopt);
        pipelineSeconds = double(clock.nsecsElapsed()) / 1e9;
        WhisperProfile::setEnabled(false);
        totals = WhisperProfile::totals();
        segments = result.segments.size();
    }
    const double loadDuring = loadAverage();
    const EngineFigures after = measureEngine(checkpoint);
    const EngineFigures engine { (before.encoder + after.encoder) / 2, (before.setup + after.setup) / 2,
                                 (before.token + after.token) / 2, (before.alignment + after.alignment) / 2 };
    const double windows = double(totals.windows), tokens = double(totals.tokens);
    const auto estimateWith = [&](const EngineFigures &figures) {
        return windows * (figures.encoder + figures.setup + figures.alignment) + tokens * figures.token;
    };
    const double estimate = estimateWith(engine);
    state.counters["estimate_before_s"] = estimateWith(before);
    state.counters["estimate_after_s"] = estimateWith(after);
    state.counters["token_ms_before"] = before.token * 1000;
    state.counters["token_ms_after"] = after.token * 1000;
    state.counters["load_during"] = loadDuring;
    state.counters["audio_s"] = kMinutes * 60.0;
    state.counters["pipeline_s"] = pipelineSeconds;
    state.counters["estimate_s"] = estimate;
    state.counters["pipeline_over_estimate"] = pipelineSeconds / estimate;
    state.counters["real_time_factor"] = pipelineSeconds / (kMinutes * 60.0);
    state.counters["windows"] = windows;
    state.counters["tokens"] = tokens;
    state.counters["tokens_per_window"] = windows > 0 ? tokens / windows : 0;
    state.counters["multi_token_passes"] = double(totals.passes);
    state.counters["segments"] = double(segments);
    state.counters["encoder_s"] = engine.encoder;
    state.counters["token_ms"] = engine.token * 1000;
    state.counters["alignment_s"] = engine.alignment;
    state.counters["step_threads_before"] = threadsBefore;
    state.counters["step_threads_after"] = WhisperThreads::lastTeam(WhisperThreads::Grain::Fine);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAverage();
    for (int op = 0; op < WhisperProfile::kOpCount; ++op)
        std::fprintf(stderr, "  %-12s %8.1f s\n", WhisperProfile::name(WhisperProfile::Op(op)),
                     totals.seconds[size_t(op)]);
}
BENCHMARK(BM_FifteenMinutesThroughThePipeline)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

// The engine's threads wait as they do in the application.
[[gnu::section(".preinit_array"), gnu::used]] static void (*prepareSpeechFirst)(int, char **, char **)
    = &prepareSpeechEnvironment;

int main(int argc, char **argv)
{
    std::fprintf(stderr, "BLAS kernels: %s\n", WhisperKernels::blasKernelName());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
