// Quality of the whole pipeline on synthetic dialogues with a known answer, and on real read speech:
// word error rate, diarization error rate, speaker count found without a hint, and word-boundary error.
//   ./build/bench/BrevaneTranscription/BrevaneTranscriptionPipelineBench --benchmark_filter=Quality
#include "DialogueFixture.h"

#include <BrevaneTranscription/AudioConverter.h>
#include <BrevaneTranscription/ClusteringSpeakerDiarizer.h>
#include <BrevaneTranscription/PocketsphinxRecognizerProvider.h>
#include <BrevaneTranscription/TranscriptionEngine.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace TranscriptionFixtures;

namespace {

// Running sums over the dialogues. They become averages only when the benchmark writes its
// counters.
struct Figures
{
    // An error count rather than a rate: each dialogue adds its word error rate times its number
    // of reference words.
    double wordErrors = 0.0;
    double referenceWords = 0.0;
    // A plain sum of rates, so each dialogue weighs the same whatever its length.
    double diarizationError = 0.0;
    int rightCounts = 0;
    int dialogues = 0;
    double boundaryErrorSum = 0.0;
    // Counts two boundaries, start and end, for each turn in which words were found.
    int boundaries = 0;
    int boundariesWithin = 0;
};

QStringList hypothesisWords(const TranscriptionPipelineResult &result)
{
    QStringList words;
    for (const Segment &segment : result.segments)
        words += normalisedWords(segment.text);
    return words;
}

// Transcribes one dialogue without giving a speaker count, compares the result with the known
// script and adds the outcome to figures. The caller resets figures before each pass.
void measureDialogue(TranscriptionEngine &engine, const Dialogue &dialogue, Figures &figures, bool verbose)
{
    const TranscriptionPipelineResult free = engine.transcribe(dialogue.audioPath, QUuid::createUuid(), std::nullopt);
    const QStringList reference = dialogue.referenceWords();
    const double wer = wordErrorRate(reference, hypothesisWords(free));
    // Weighting by length makes the total a rate over all words: 10% of 200 words and 30% of 50
    // give 35 errors in 250, or 14%, where a mean of the two rates would give 20%.
    figures.wordErrors += wer * double(reference.size());
    figures.referenceWords += double(reference.size());

    QList<TimedLabel> truth, guess;
    for (const PlacedTurn &turn : dialogue.turns)
        truth.append({ turn.voice, turn.start, turn.end });
    // The guess comes from the diarization spans of the result, not from the speakers assigned to
    // transcript segments.
    for (const DiarizationSegment &span : free.diarizationSegments)
        guess.append({ span.clusterLabel, span.start, span.end });
    const double der = diarizationErrorRate(truth, guess);
    figures.diarizationError += der;
    const bool rightCount = free.speakers.size() == dialogue.speakerCount();
    figures.rightCounts += rightCount ? 1 : 0;
    ++figures.dialogues;

    // Turn boundaries: the first word's start and the last word's end of the words inside each turn.
    QList<Word> words;
    // Words of all segments are pooled, because a turn need not coincide with one segment.
    for (const Segment &segment : free.segments)
        words += segment.words;
    for (const PlacedTurn &turn : dialogue.turns) {
        QList<Word> inside;
        for (const Word &word : std::as_const(words)) {
            // A word belongs to a turn if its midpoint lies within 0.3 s of it: a turn from 10 to
            // 14 s takes midpoints from 9.7 to 14.3. When turns are less than 0.6 s apart these
            // windows overlap, and one word can count for both.
            const double middle = (word.start + word.end) / 2.0;
            if (middle >= turn.start - 0.3 && middle <= turn.end + 0.3)
                inside.append(word);
        }
        // A turn with no recognised words adds no boundary, so it shows up in the word error rate
        // but not in the boundary error.
        if (inside.isEmpty())
            continue;
        if (verbose) {
            std::fprintf(stderr, "   turn %6.2f–%6.2f  words %6.2f–%6.2f\n", turn.start, turn.end, inside.front().start,
                         inside.back().end);
        }
        // Taking front and back as the first and last word relies on the segments and their words
        // being in time order.
        for (const double error :
             { std::fabs(inside.front().start - turn.start), std::fabs(inside.back().end - turn.end) }) {
            figures.boundaryErrorSum += error;
            ++figures.boundaries;
            figures.boundariesWithin += error <= 0.1 ? 1 : 0;
        }
    }
    if (verbose) {
        std::fprintf(stderr, "%-12s %.1f s  WER %5.1f%%  DER %5.1f%%  speakers %lld of %d\n", qPrintable(dialogue.name),
                     dialogue.durationSeconds, 100.0 * wer, 100.0 * der, qlonglong(free.speakers.size()),
                     dialogue.speakerCount());
    }
}

void BM_DialogueQuality(benchmark::State &state)
{
    if (!toolsAvailable()) {
        state.SkipWithError("flite and sox are needed");
        return;
    }
    // The audio is synthesised and the engine is set up before the timing loop, so the measured
    // time covers transcription and scoring.
    QTemporaryDir folder;
    QList<Dialogue> dialogues;
    for (const auto &[name, turns] : standardScripts())
        dialogues.append(buildDialogue(folder.path(), name, turns));
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    settings.modelsFolder = folder.filePath(QStringLiteral("models"));
    TranscriptionEngine engine(settings);
    Figures figures;
    for (auto _ : state) {
        // Starting afresh makes the counters describe the last pass instead of adding passes
        // together.
        figures = Figures {};
        for (const Dialogue &dialogue : std::as_const(dialogues))
            measureDialogue(engine, dialogue, figures, true);
    }
    // This rate is pooled over all reference words, while the diarization rate below is the mean
    // of the dialogues' rates.
    state.counters["WER_percent"] = 100.0 * figures.wordErrors / figures.referenceWords;
    state.counters["DER_percent"] = 100.0 * figures.diarizationError / figures.dialogues;
    state.counters["right_speaker_counts"] = figures.rightCounts;
    state.counters["dialogues"] = figures.dialogues;
    // The floor of 1 prevents a division by zero when no turn contained any words; the figure is
    // then 0.
    state.counters["boundary_error_ms"] = 1000.0 * figures.boundaryErrorSum / std::max(1, figures.boundaries);
    state.counters["boundaries_within_100ms_percent"]
        = 100.0 * figures.boundariesWithin / std::max(1, figures.boundaries);
}
BENCHMARK(BM_DialogueQuality)->Unit(benchmark::kSecond)->Iterations(1);

// The diarizer alone over the dialogues, with and without the speaker count, across distance thresholds.
void BM_DiarizationQuality(benchmark::State &state)
{
    if (!toolsAvailable()) {
        state.SkipWithError("flite and sox are needed");
        return;
    }
    // Static, because the function runs once for each set of arguments. The dialogues are built
    // and decoded on the first run and reused by the threshold sweep.
    static QTemporaryDir folder;
    static QList<QPair<Dialogue, std::vector<float>>> dialogues;
    if (dialogues.isEmpty()) {
        auto scripts = standardScripts();
        // One voice alone must stay one speaker.
        for (const QString &voice :
             { QStringLiteral("slt"), QStringLiteral("rms"), QStringLiteral("awb"), QStringLiteral("kal16") }) {
            // Takes the texts and pauses of the first script but gives each turn to the same
            // voice.
            QList<Turn> monologue;
            for (const Turn &turn : scripts.front().second)
                monologue.append({ voice, turn.text, turn.pauseBeforeSeconds });
            scripts.append({ QStringLiteral("alone-") + voice, monologue });
        }
        for (const auto &[name, turns] : std::as_const(scripts)) {
            const Dialogue dialogue = buildDialogue(folder.path(), name, turns);
            dialogues.append({ dialogue, AudioConverter().convert(dialogue.audioPath) });
        }
    }
    SpeakerDiarizerConfiguration configuration;
    // Benchmark arguments are integers, so the threshold is passed in hundredths: 170 means 1.70.
    // Zero keeps the configuration's default.
    if (state.range(0) > 0)
        configuration.distanceThreshold = float(state.range(0)) / 100.0f;
    double freeError = 0.0, hintedError = 0.0, strictError = 0.0;
    int rightCounts = 0;
    for (auto _ : state) {
        freeError = hintedError = strictError = 0.0;
        rightCounts = 0;
        for (const auto &[dialogue, samples] : std::as_const(dialogues)) {
            QList<TimedLabel> truth;
            for (const PlacedTurn &turn : dialogue.turns)
                truth.append({ turn.voice, turn.start, turn.end });
            // Returns the error rate with the default collar and the number of distinct labels. As
            // a side effect it also adds the rate without a collar to strictError, so each call
            // counts there.
            const auto score = [&](const QList<SpeakerSpan> &spans) {
                QList<TimedLabel> guess;
                QSet<QString> labels;
                for (const SpeakerSpan &span : spans) {
                    guess.append({ span.speakerLabel, span.start, span.end });
                    labels.insert(span.speakerLabel);
                }
                strictError += diarizationErrorRate(truth, guess, 0.0);
                return std::make_pair(diarizationErrorRate(truth, guess), int(labels.size()));
            };
            const auto [freeDer, found]
                = score(ClusteringSpeakerDiarizer(configuration).process(samples, CancellationToken()));
            // The hint goes into a copy, so the next dialogue's first run starts without a speaker
            // count again.
            SpeakerDiarizerConfiguration hinted = configuration;
            hinted.speakerCount = dialogue.speakerCount();
            // The label count is dropped here because this run was told how many speakers to
            // expect.
            const auto [hintedDer, ignored]
                = score(ClusteringSpeakerDiarizer(hinted).process(samples, CancellationToken()));
            freeError += freeDer;
            hintedError += hintedDer;
            rightCounts += found == dialogue.speakerCount() ? 1 : 0;
            // The second argument switches the line per dialogue on.
            if (state.range(1))
                std::fprintf(stderr, "%-12s DER %5.1f%% (hinted %5.1f%%) speakers %d of %d\n",
                             qPrintable(dialogue.name), 100.0 * freeDer, 100.0 * hintedDer, found,
                             dialogue.speakerCount());
        }
    }
    state.counters["DER_percent"] = 100.0 * freeError / double(dialogues.size());
    state.counters["hinted_DER_percent"] = 100.0 * hintedError / double(dialogues.size());
    // Both runs of each recording, scored without the collar: boundary placement counts in full.
    state.counters["no_collar_DER_percent"] = 100.0 * strictError / double(2 * dialogues.size());
    state.counters["right_speaker_counts"] = rightCounts;
}
// The default threshold, with a printed line for each dialogue.
BENCHMARK(BM_DiarizationQuality)->Args({ 0, 1 })->Unit(benchmark::kMillisecond)->Iterations(1);
// Sweeps the threshold from 1.70 to 2.50 in steps of 0.20 and reports only the counters.
BENCHMARK(BM_DiarizationQuality)
    ->ArgsProduct({ { 170, 190, 210, 230, 250 }, { 0 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The read speech of pocketsphinx's own test data, with its reference transcription.
void BM_ReadSpeechQuality(benchmark::State &state)
{
    const QString folder = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");
    QFile transcription(folder + QStringLiteral("/transcription"));
    if (!transcription.open(QIODevice::ReadOnly)) {
        state.SkipWithError("pocketsphinx-testdata is needed");
        return;
    }
    QList<QPair<QString, QStringList>> clips;
    for (const QByteArray &line : transcription.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // The clip id stands in the last pair of parentheses. Lines without one, such as the empty
        // piece after a final newline, are skipped.
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open < 0)
            continue;
        // Dropping the last character removes the closing parenthesis: "<s> good day </s>
        // (clip-1)" gives the id clip-1 and the words "good day".
        const QString id = text.mid(open + 1).chopped(1);
        QString words = text.left(open);
        // The sentence markers must go before the words are normalised, or they could be counted
        // as reference words.
        words.remove(QStringLiteral("<s>")).remove(QStringLiteral("</s>"));
        clips.append({ folder + QLatin1Char('/') + id + QStringLiteral(".wav"), normalisedWords(words) });
    }
    QTemporaryDir models;
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    settings.modelsFolder = models.path();
    TranscriptionEngine engine(settings);
    double errors = 0.0, total = 0.0;
    for (auto _ : state) {
        errors = total = 0.0;
        for (const auto &[path, reference] : std::as_const(clips)) {
            // Passes 1 where the dialogue benchmark passes std::nullopt, so the two benchmarks do
            // not run the engine with the same arguments.
            const TranscriptionPipelineResult result = engine.transcribe(path, QUuid::createUuid(), 1);
            // Turns the rate back into an error count, as measureDialogue does, so that long clips
            // weigh more than short ones.
            errors += wordErrorRate(reference, hypothesisWords(result)) * double(reference.size());
            total += double(reference.size());
        }
    }
    state.counters["WER_percent"] = 100.0 * errors / total;
    state.counters["clips"] = double(clips.size());
}
BENCHMARK(BM_ReadSpeechQuality)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
