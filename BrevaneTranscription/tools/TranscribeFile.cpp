// A developer's driver: runs the transcription engine on one media file and prints the transcript with speakers
// and word times, the phases as they are reported, and how long each took.
//   quillet-transcribe <media file> [speaker count] [--words]
#include <BrevaneTranscription/PocketsphinxRecognizerProvider.h>
#include <BrevaneTranscription/TranscriptionEngine.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <mutex>

namespace {

// The switch has no default case, so compilers that warn about unhandled enumerators can point out
// a newly added kind; the final return covers values outside the enumeration.
const char *phaseName(TranscriptionPhase::Kind kind)
{
    switch (kind) {
    case TranscriptionPhase::Kind::DownloadingWhisperModel:
        return "downloading model";
    case TranscriptionPhase::Kind::Transcribing:
        return "transcribing";
    case TranscriptionPhase::Kind::DecodingAudio:
        return "decoding audio";
    case TranscriptionPhase::Kind::PreparingDiarizer:
        return "preparing diarizer";
    case TranscriptionPhase::Kind::Diarizing:
        return "diarizing";
    case TranscriptionPhase::Kind::Merging:
        return "merging";
    }
    return "?";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s <media file> [speaker count] [--words] [--pocketsphinx]\n", argv[0]);
        return 2;
    }
    std::optional<int> speakerCount;
    bool showWords = false;
    bool pocketsphinx = false;
    // Skips the program name and the media path. Options may come in any order, and an argument
    // that is neither flag is taken as the speaker count, the last one winning.
    for (const QString &argument : arguments.mid(2)) {
        if (argument == QLatin1String("--words"))
            showWords = true;
        else if (argument == QLatin1String("--pocketsphinx"))
            pocketsphinx = true;
        else
            speakerCount = argument.toInt();
    }

    // Models go to a scratch folder, so the driver never touches a researcher's installed models.
    QTemporaryDir models;
    // The recognizer provider stays null unless the flag is given, which selects the engine's
    // default. The folder object is declared before the engine, so it is destroyed, and its
    // directory removed, only after the engine is gone.
    TranscriptionEngine::Settings settings;
    settings.modelsFolder = models.path();
    // The default recognizer downloads its model first; the interim one runs from the installed package.
    if (pocketsphinx)
        settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    TranscriptionEngine engine(settings);

    QElapsedTimer clock;
    clock.start();
    // Reports can arrive from several threads at once, so this lock covers both the output and the
    // two variables that remember the previous report.
    std::mutex printing;
    TranscriptionPhase::Kind last = TranscriptionPhase::Kind::Merging;
    // Needed because the starting value of last is a real kind: without this flag, a run whose
    // first report was Merging would not print it.
    bool first = true;
    const auto onProgress = [&](const TranscriptionPhase &phase) {
        std::lock_guard guard(printing);
        // Prints only when the kind changes, so a stream of rising fractions gives one line.
        // Recognition and diarization overlap, so their names can appear more than once. The time
        // shown counts from the start of the run, not from the previous phase.
        if (first || phase.kind() != last)
            std::fprintf(stderr, "%8.2f s  %s\n", double(clock.elapsed()) / 1000.0, phaseName(phase.kind()));
        first = false;
        last = phase.kind();
    };
    try {
        // Blocks until the run ends, so the callback's references to local variables stay valid
        // throughout. Phases and errors go to stderr and the transcript to stdout, which lets the
        // two be redirected separately.
        const TranscriptionPipelineResult result
            = engine.transcribe(arguments[1], QUuid::createUuid(), speakerCount, onProgress);
        std::fprintf(stderr, "%8.2f s  done\n", double(clock.elapsed()) / 1000.0);
        // Segments carry only a speaker id, so the printed names are looked up here. The cluster
        // label is added to tell apart speakers with equal display names.
        QHash<QUuid, QString> names;
        for (const Speaker &speaker : result.speakers)
            names.insert(speaker.id,
                         speaker.displayName + QStringLiteral(" (") + speaker.clusterLabel + QLatin1Char(')'));
        for (const Segment &segment : result.segments) {
            const QString name = segment.speakerId ? names.value(*segment.speakerId) : QStringLiteral("(nobody)");
            std::printf("[%8.2f – %8.2f] %s: %s\n", segment.start, segment.end, qPrintable(name),
                        qPrintable(segment.text));
            if (showWords) {
                for (const Word &word : segment.words)
                    std::printf("      %8.2f %8.2f %s\n", word.start, word.end, qPrintable(word.text));
            }
        }
        std::printf("%lld speakers, %lld diarization spans\n", qlonglong(result.speakers.size()),
                    qlonglong(result.diarizationSegments.size()));
    } catch (const std::exception &error) {
        // Catches the library's errors through their common standard base, whose what() holds the
        // displayable sentence. Exit code 1 means a failed run, 2 a missing argument.
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
