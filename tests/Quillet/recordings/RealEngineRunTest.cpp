// The whole road of an interview through the project window with the real engine: imported from a WAV and from
// an MP4 made at test time, decoded by FFmpeg, recognised by pocketsphinx, separated by our diarizer and stored.
// The Whisper engine runs once too, fetching a small synthetic model from a local server standing in for the
// model host (the real model is 1.6 GB).
#include "RecordingTestSupport.h"

#include <DialogueFixture.h>

#include <BrevaneTranscription/PocketsphinxRecognizerProvider.h>
#include <BrevaneTranscription/whisper/WhisperCheckpointWriter.h>
#include <BrevaneTranscription/whisper/WhisperRecognizerProvider.h>
#include <BrevaneTranscription/whisper/WhisperThreads.h>

#include "support/http/TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace RecordingTest;
using namespace TranscriptionFixtures;

namespace {

// Uses the window fixture with an engine chosen by each test, which must be set on the coordinator
// before the first import.
class RealEngineRunTest : public WindowFixture
{
protected:
    // Imports through the window and starts the first transcription from the sheet; returns the recording.
    Recording importAndTranscribe(ProjectViewState &window, const QString &path)
    {
        window.imports().importFile(path);
        // The import goes on in the background, so this waits up to a minute for either outcome.
        // Watching the load error too lets a failed import end the wait early.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return bool(window.transcriptions().pendingFirstTranscribe()) || window.loadError(); }, 60000));
        // ASSERT macros can't be used in a function that returns a value, so the failure is added
        // by hand. The returned recording then has a null id, which callers can check.
        if (!window.transcriptions().pendingFirstTranscribe()) {
            ADD_FAILURE() << (window.loadError() ? window.loadError()->message.toStdString() : "no import");
            return {};
        }
        // Copied before the start, so that the result doesn't depend on the request still being
        // there afterwards.
        const Recording recording = *window.transcriptions().pendingFirstTranscribe();
        window.transcriptions().startFirstTranscription();
        // Recognition on a real engine is slow, hence a limit of four minutes for each run.
        waitForRuns(window, 240000);
        return recording;
    }
};

// Runs the same speech through both containers, so a difference between the two passes points to
// import or decoding and not to the recognizer.
TEST_F(RealEngineRunTest, PocketsphinxTranscribesAnImportedWavAndMp4IntoTheStore)
{
    // Missing tools or a missing model stop the test at once with a message saying what to
    // install, instead of failing later as a bad transcript.
    ASSERT_TRUE(toolsAvailable()) << "flite and sox make the speech of this test";
    ASSERT_TRUE(QFileInfo(PocketsphinxRecognizerProvider::defaultModelSource().toLocalFile()).isDir())
        << "the pocketsphinx English model (pocketsphinx-en-us) is needed";
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<PocketsphinxRecognizerProvider>();
    settings.modelsFolder = folder.filePath(QStringLiteral("models"));
    coordinator().useEngine(std::make_shared<TranscriptionEngine>(settings), QString());

    const auto scripts = standardScripts();
    const Dialogue dialogue = buildDialogue(folder.filePath(QString()), scripts[0].first, scripts[0].second);
    const QString video = folder.filePath(QStringLiteral("Night shift.mp4"));
    // The plain gray picture is there only to give the file a video stream. It is made as long as
    // the dialogue, and -shortest ends the file with the shorter of the two streams; the sound is
    // encoded again as AAC.
    runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=c=gray:s=64x48:r=5:d=%1").arg(dialogue.durationSeconds), QStringLiteral("-i"),
                dialogue.audioPath, QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-shortest"),
                video });

    auto window = newWindow();
    // Both files go through one window and one store, so the queries below have to pick out the
    // rows of the current recording.
    for (const QString &path : { dialogue.audioPath, video }) {
        SCOPED_TRACE(path.toStdString());
        const Recording recording = importAndTranscribe(*window, path);
        ASSERT_FALSE(recording.id.isNull());
        // The tolerance leaves room for the small change in length that encoding and the container
        // can bring.
        EXPECT_NEAR(recording.durationSeconds, dialogue.durationSeconds, 0.2);
        EXPECT_EQ(recording.sourceKind, path == video ? SourceKind::video : SourceKind::audio);
        // The message is evaluated only when the expectation fails, so the error is never
        // dereferenced while it is empty.
        EXPECT_FALSE(window->loadError()) << window->loadError()->message.toStdString();
        EXPECT_EQ(database().fetchRecording(recording.id)->status, RecordingStatus::transcribed);

        const QList<Segment> segments = database().fetchRecordingSegments(recording.id);
        const QList<Speaker> speakers = database().fetchRecordingSpeakers(recording.id);
        ASSERT_FALSE(segments.isEmpty());
        EXPECT_EQ(speakers.size(), 2);
        // Spans are fetched for the whole store and counted by recording; in the second pass those
        // of the first are still there. Two speakers need at least two spans.
        int diarization = 0;
        for (const DiarizationSegment &span : database().fetchAllDiarizationSegments())
            diarization += span.recordingId == recording.id ? 1 : 0;
        EXPECT_GE(diarization, 2);
        QStringList words;
        for (const Segment &segment : segments) {
            words += normalisedWords(segment.text);
            // Each segment must name a speaker, and one stored for this very recording. The ASSERT
            // guards the dereference in the next check.
            ASSERT_TRUE(segment.speakerId);
            EXPECT_TRUE(std::any_of(speakers.cbegin(), speakers.cend(),
                                    [&](const Speaker &speaker) { return speaker.id == *segment.speakerId; }));
            EXPECT_FALSE(segment.words.isEmpty());
        }
        // Loose: this catches a broken road (wrong audio, no words), not a weak recognizer.
        EXPECT_LE(wordErrorRate(dialogue.referenceWords(), words), 0.5) << words.join(u' ').toStdString();
    }
    EXPECT_EQ(window->recordings().size(), 2);
}

// Covers the way from an empty models folder through the download to a stored result. The
// recognised words aren't compared, since a synthetic model given a tone can't yield a meaningful
// text.
TEST_F(RealEngineRunTest, TheWhisperEngineFetchesItsModelOnceFromTheHostAndTranscribes)
{
    WhisperThreads::useFixed(1);
    QuilletTest::TemporaryFolder checkpoint;
    // Kept tiny so that writing, serving and running it stay quick. The width must divide evenly
    // among the heads: 16 over 2 gives 8 each.
    WhisperCheckpointWriter::Shape shape;
    shape.melCount = 80;
    shape.modelWidth = 16;
    shape.encoderLayers = 1;
    shape.decoderLayers = 1;
    shape.heads = 2;
    shape.feedForward = 32;
    shape.vocabularySize = 51865;
    WhisperCheckpointWriter::write(checkpoint.path(), shape, 11);

    // Served as the host serves a repository: a listing with sizes, then one address per file.
    const QString repository = QStringLiteral("test-owner/whisper-test");
    QuilletTest::TestHttpServer host;
    QJsonArray listing;
    // Goes through the provider's own list of files, so the listing and the routes keep up if that
    // list changes.
    for (const ModelFile &file : WhisperRecognizerProvider::modelFiles()) {
        // A file the writer does not make (an optional one) is served empty, as the engine's own tests do.
        QFile content(QDir(checkpoint.path()).filePath(file.relativePath));
        const QByteArray bytes = content.open(QIODevice::ReadOnly) ? content.readAll() : QByteArray();
        // The size is taken from the very bytes that are served, so the listing and the download
        // can't disagree.
        listing.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("file") },
                                     { QStringLiteral("path"), file.relativePath },
                                     { QStringLiteral("size"), qint64(bytes.size()) } });
        // The handler keeps its own copy of the bytes, because the local variable is gone by the
        // time a request comes in.
        host.route("GET", QStringLiteral("/%1/resolve/main/%2").arg(repository, file.relativePath),
                   [bytes](const auto &) { return QuilletTest::TestHttpResponse::bytes(bytes); });
    }
    // Added after the loop, since the handler copies the listing and would otherwise answer with
    // an incomplete one.
    host.route("GET", QStringLiteral("/api/models/%1/tree/main").arg(repository), [listing](const auto &) {
        return QuilletTest::TestHttpResponse::json(QJsonDocument(listing).toJson(QJsonDocument::Compact));
    });

    WhisperRecognizerProvider::Settings whisper;
    whisper.endpoint = host.baseUrl();
    whisper.repository = repository;
    whisper.transferTimeout = std::chrono::milliseconds(5000);
    whisper.threadCount = 1;
    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<WhisperRecognizerProvider>(whisper);
    settings.modelsFolder = folder.filePath(QStringLiteral("models"));
    // Kept in a variable so that the test can ask the same engine about its cache before and after
    // the run.
    const auto real = std::make_shared<TranscriptionEngine>(settings);
    coordinator().useEngine(real, host.baseUrl().host());
    EXPECT_FALSE(real->isSpeechModelCached());

    auto window = newWindow();
    QStringList phasesShown;
    // Records a text only when it differs from the last one. Many reports of one phase, say at
    // 0.1, 0.2 and 0.3, leave a single entry, so the list reads as the order of phases.
    QObject::connect(window.get(), &ProjectViewState::statusOverridesChanged, window.get(), [&] {
        for (const RecordingStatusOverride &progress : window->activeProgress()) {
            if (phasesShown.isEmpty() || phasesShown.last() != progress.text())
                phasesShown.append(progress.text());
        }
    });
    const Recording recording = importAndTranscribe(*window, tonePath);
    EXPECT_FALSE(window->loadError()) << window->loadError()->message.toStdString();
    EXPECT_EQ(database().fetchRecording(recording.id)->status, RecordingStatus::transcribed);
    // The download has to be visible to the user as a phase of its own, and not just happen before
    // the run.
    EXPECT_TRUE(phasesShown.contains(QStringLiteral("Downloading speech model\u2026")))
        << phasesShown.join(u',').toStdString();
    EXPECT_TRUE(phasesShown.contains(QStringLiteral("Transcribing\u2026")));
    EXPECT_TRUE(real->isSpeechModelCached());
    // The weights file must have been asked for exactly once: a repeated request within the run
    // would show here, even though the run itself succeeded.
    EXPECT_EQ(host.requestCount(QStringLiteral("/%1/resolve/main/model.safetensors").arg(repository)), 1);
}

} // namespace
