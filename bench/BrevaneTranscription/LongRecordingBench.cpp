// The whole pipeline on a long recording made by concatenating the synthetic dialogues, with the time of its
// stages measured alone: decoding, diarization and the full run. Run one length per process so the peak
// memory figure is that run's:
//   BrevaneTranscriptionLongBench --benchmark_filter=LongRecording/60
#include "DialogueFixture.h"

#include <BrevaneTranscription/AudioConverter.h>
#include <BrevaneTranscription/ClusteringSpeakerDiarizer.h>
#include <BrevaneTranscription/PocketsphinxRecognizerProvider.h>
#include <BrevaneTranscription/TranscriptionEngine.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>

#include <sys/resource.h>

using namespace TranscriptionFixtures;

namespace {

// Times decoding and diarization through direct calls, then gives the engine the file path for a
// full run. The pipeline figure is therefore measured separately and is not the sum of the two
// stages.
void BM_LongRecording(benchmark::State &state)
{
    if (!toolsAvailable()) {
        state.SkipWithError("flite and sox are needed");
        return;
    }
    const auto minutes = int(state.range(0));
    QTemporaryDir folder;
    const QString path = repeatedDialogues(folder.path(), minutes, QStringLiteral("long-%1.wav").arg(minutes));
    // The ratios below divide by the requested length, not by a length measured from the file.
    const double seconds = minutes * 60.0;

    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    settings.modelsFolder = folder.filePath(QStringLiteral("models"));
    TranscriptionEngine engine(settings);
    double decodeSeconds = 0.0, diarizeSeconds = 0.0, pipelineSeconds = 0.0;
    qsizetype segments = 0, speakers = 0, diarizedSpeakers = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        {
            // The inner braces release the samples and spans before the full run. Without them the
            // decoded audio of the whole recording would still be held while the engine works, and
            // would add to the peak memory.
            const std::vector<float> samples = AudioConverter().convert(path);
            decodeSeconds = double(clock.nsecsElapsed()) / 1e9;
            // Restarting the clock keeps the decoding time out of the diarization figure.
            clock.restart();
            const QList<SpeakerSpan> spans = ClusteringSpeakerDiarizer({}).process(samples, CancellationToken());
            diarizeSeconds = double(clock.nsecsElapsed()) / 1e9;
            QSet<QString> labels;
            for (const SpeakerSpan &span : spans)
                labels.insert(span.speakerLabel);
            diarizedSpeakers = labels.size();
        }
        // Restarted again so that counting the labels and freeing the samples are not charged to
        // the pipeline.
        clock.restart();
        const TranscriptionPipelineResult result = engine.transcribe(path, QUuid::createUuid(), std::nullopt);
        pipelineSeconds = double(clock.nsecsElapsed()) / 1e9;
        segments = result.segments.size();
        speakers = result.speakers.size();
    }
    rusage usage {};
    // On Linux ru_maxrss is the highest resident size the process has reached, in kilobytes. It
    // never falls, so it also covers the separate stages and whatever ran earlier in the process.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["audio_minutes"] = minutes;
    // Below 1 means faster than real time: 36 s of work on 60 minutes of audio gives 0.01.
    state.counters["decode_x_realtime"] = decodeSeconds / seconds;
    state.counters["diarize_x_realtime"] = diarizeSeconds / seconds;
    state.counters["pipeline_x_realtime"] = pipelineSeconds / seconds;
    state.counters["peak_memory_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["segments"] = double(segments);
    // The recording repeats the dialogues' four voices.
    state.counters["speakers"] = double(speakers);
    state.counters["diarized_speakers"] = double(diarizedSpeakers);
}
BENCHMARK(BM_LongRecording)->Arg(60)->Arg(180)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
