/*
 * Covers the way from a model host to recognized text. The download tests serve a small synthetic
 * checkpoint from a local HTTP server, let WhisperRecognizerProvider fetch it, and look at
 * progress, failures and what is left on disk; one of them drives the whole TranscriptionEngine.
 * The recognizer tests load a golden model straight from the test data and check segments, words,
 * sampling and stopping. They set the kernels to one thread first, as the download fixture does.
 */
#include "WhisperGoldenTest.h"

#include <BrevaneTranscription/CancellationToken.h>
#include <BrevaneTranscription/ModelDownloadError.h>
#include <BrevaneTranscription/ModelDownloadFailure.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>
#include <BrevaneTranscription/TranscriptionEngine.h>
#include <BrevaneTranscription/whisper/WhisperCheckpointWriter.h>
#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperRecognizer.h>
#include <BrevaneTranscription/whisper/WhisperRecognizerProvider.h>

#include "support/TemporaryFolder.h"
#include "support/http/TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTcpServer>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace WhisperGolden;
using QuilletTest::TemporaryFolder;
using QuilletTest::TestHttpResponse;
using QuilletTest::TestHttpServer;

namespace {

const QString kRepository = QStringLiteral("test-owner/whisper-test");

// A small random checkpoint in the host's layout, written once for all tests of this file.
const QString &syntheticModelFolder()
{
    // Static, so that the folder outlives the single tests and is removed when the process ends.
    static TemporaryFolder folder;
    static std::once_flag written;
    // The files are written on the first call; later calls just return the path. Tests must not
    // change this folder, since the others serve the same files.
    std::call_once(written, [] {
        WhisperCheckpointWriter::Shape shape;
        shape.melCount = 80;
        shape.modelWidth = 16;
        shape.encoderLayers = 1;
        shape.decoderLayers = 1;
        // The heads share the width of 16, which leaves 8 values for each.
        shape.heads = 2;
        shape.feedForward = 32;
        shape.vocabularySize = 51865;
        WhisperCheckpointWriter::write(folder.path(), shape, 11);
    });
    static const QString path = folder.path();
    return path;
}

// A file that cannot be opened gives empty bytes and no test failure, unlike
// WhisperGolden::readAll.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WhisperDownloadTest : public testing::Test
{
protected:
    void SetUp() override { WhisperKernels::useThreads(1); }

    // Serves the synthetic model as the host does: a file listing with sizes and one address per file.
    void serveModel(const QString &brokenFile = {}, const TestHttpResponse &brokenResponse = {})
    {
        QJsonArray listing;
        for (const ModelFile &file : WhisperRecognizerProvider::modelFiles()) {
            const QByteArray bytes = fileBytes(QDir(syntheticModelFolder()).filePath(file.relativePath));
            // The size is that of the intact file even when the file is answered with
            // brokenResponse. A body that is cut short therefore disagrees with the listing, while
            // damaged weights of the full length agree with it.
            listing.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("file") },
                                         { QStringLiteral("path"), file.relativePath },
                                         { QStringLiteral("size"), qint64(bytes.size()) } });
            const TestHttpResponse response
                = file.relativePath == brokenFile ? brokenResponse : TestHttpResponse::bytes(bytes);
            // The handler keeps its own copy of the response, because it is called long after this
            // loop has ended.
            m_server.route("GET", QStringLiteral("/%1/resolve/main/%2").arg(kRepository, file.relativePath),
                           [response](const auto &) { return response; });
        }
        m_server.route("GET", QStringLiteral("/api/models/%1/tree/main").arg(kRepository), [listing](const auto &) {
            return TestHttpResponse::json(QJsonDocument(listing).toJson(QJsonDocument::Compact));
        });
    }

    // The endpoint is a parameter so that a test can point the provider at a port where no server
    // runs. The 3 s timeout bounds how long a stalled transfer can hold up a test.
    WhisperRecognizerProvider provider(const QUrl &endpoint) const
    {
        WhisperRecognizerProvider::Settings settings;
        settings.endpoint = endpoint;
        settings.repository = kRepository;
        settings.transferTimeout = std::chrono::milliseconds(3000);
        settings.threadCount = 1;
        return WhisperRecognizerProvider(settings);
    }

    QString modelsFolder() const { return m_folder.filePath(QStringLiteral("Brevane/models")); }
    // The path is spelled out here and not asked of the provider, so a change of the folder layout
    // shows up as a failure.
    QString installedFolder() const
    {
        return QDir(modelsFolder())
            .filePath(QStringLiteral("models/%1/openai_whisper-large-v3-v20240930_turbo").arg(kRepository));
    }
    // Entries beside the model folder: a failed download may leave nothing there, not even a staging folder.
    QStringList leftovers() const
    {
        // Hidden entries are included, because a staging folder could have a name that starts with
        // a dot. If the parent folder was never created, the list is empty too.
        return QDir(QFileInfo(installedFolder()).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Both are members, so each test starts with its own server and an empty folder.
    TestHttpServer m_server;
    TemporaryFolder m_folder;
};

} // namespace

TEST_F(WhisperDownloadTest, DownloadsOnceWithByteProgressAndLoads)
{
    serveModel();
    const WhisperRecognizerProvider whisper = provider(m_server.baseUrl());
    EXPECT_EQ(whisper.localModelFolder(),
              QStringLiteral("models/%1/openai_whisper-large-v3-v20240930_turbo").arg(kRepository));
    // Progress runs over all bytes: when the weights are asked for, everything before them is reported,
    // and that is the small files' share of the bytes, not seven eighths of the files.
    std::atomic<double> latest { 0.0 };
    // The starting value of -1 is no possible fraction, so if the weights were never requested,
    // the comparison below fails. Both variables are atomic because the request handler and the
    // progress callback may run on different threads.
    std::atomic<double> atWeightsRequest { -1.0 };
    const QByteArray weights = fileBytes(syntheticModelFolder() + QStringLiteral("/model.safetensors"));
    // Replaces the route that serveModel set for the weights, so that the progress can be noted at
    // the moment they are requested.
    m_server.route("GET", QStringLiteral("/%1/resolve/main/model.safetensors").arg(kRepository), [&](const auto &) {
        atWeightsRequest = latest.load();
        return TestHttpResponse::bytes(weights);
    });
    std::vector<double> fractions;
    const QString folder = whisper.downloadModel(
        modelsFolder(),
        [&](double f) {
            fractions.push_back(f);
            latest = f;
        },
        CancellationToken());
    EXPECT_EQ(QFileInfo(folder).absoluteFilePath(), QFileInfo(installedFolder()).absoluteFilePath());
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/model.safetensors")), weights);
    ASSERT_FALSE(fractions.empty());
    // Progress must never step back, and must end at exactly 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    qint64 total = 0;
    for (const ModelFile &file : WhisperRecognizerProvider::modelFiles())
        total += QFileInfo(QDir(syntheticModelFolder()).filePath(file.relativePath)).size();
    // This requires the weights to be fetched last. If the small files had 100 bytes and the
    // weights 900, the progress at this point would have to be 0.1.
    EXPECT_NEAR(atWeightsRequest.load(), double(total - weights.size()) / double(total), 1e-9);
    // The finished model folder is the sole entry, so no staging folder remains after a success
    // either.
    EXPECT_EQ(leftovers(), QStringList { QStringLiteral("openai_whisper-large-v3-v20240930_turbo") });

    // A second download finds the folder and fetches nothing.
    m_server.clearRequests();
    // An empty progress function is passed here, so downloadModel has to cope with having nobody
    // to report to.
    whisper.downloadModel(modelsFolder(), {}, CancellationToken());
    EXPECT_TRUE(m_server.requests().isEmpty());

    SpeechRecognizerConfiguration configuration = whisper.configuration();
    EXPECT_EQ(configuration.model, QStringLiteral("large-v3-v20240930_turbo"));
    // The configuration needs the folder that downloadModel returned before a recognizer can be
    // created from it.
    configuration.modelFolder = folder;
    const std::unique_ptr<SpeechRecognizer> recognizer = whisper.createRecognizer(configuration);
    EXPECT_EQ(recognizer->maximumTokenContext(), 224);
}

TEST_F(WhisperDownloadTest, FailedCutShortOrCancelledDownloadLeavesNoModel)
{
    // One way for a download to fail: the file whose answer is replaced, the answer, and whether
    // the download is cancelled instead.
    struct Row
    {
        const char *name;
        QString file;
        TestHttpResponse response;
        bool cancel;
    };
    const QByteArray weights = fileBytes(syntheticModelFolder() + QStringLiteral("/model.safetensors"));
    // The damaged weights have the right length, so comparing sizes cannot catch them; the content
    // has to be looked at before the model is put in place. The cancelled row names no file, so
    // there the server offers an intact model.
    const Row rows[] = {
        { "server error", QStringLiteral("model.safetensors"), TestHttpResponse::json("{}", 500), false },
        { "missing file", QStringLiteral("vocab.json"), TestHttpResponse::json("{}", 404), false },
        { "cut short", QStringLiteral("model.safetensors"), TestHttpResponse::cutShort(weights, weights.size() / 2),
          false },
        { "damaged weights", QStringLiteral("model.safetensors"),
          TestHttpResponse::bytes(QByteArray(weights.size(), 'x')), false },
        { "cancelled", QString(), TestHttpResponse(), true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        serveModel(row.file, row.response);
        CancellationToken cancellation;
        // Cancels from inside the progress callback, which puts the cancellation in the middle of
        // a running download. The row therefore depends on progress being reported at least once.
        const auto cancelOnProgress = [&](double) {
            if (row.cancel)
                cancellation.cancel();
        };
        // Three outcomes are told apart: cancellation, a download error, and another transcription
        // error, which is accepted for the damaged weights alone. Reaching the line after
        // downloadModel is a failure in itself.
        try {
            provider(m_server.baseUrl()).downloadModel(modelsFolder(), cancelOnProgress, cancellation);
            ADD_FAILURE() << "the download succeeded";
        } catch (const TranscriptionCancelled &) {
            EXPECT_TRUE(row.cancel);
        } catch (const ModelDownloadError &error) {
            EXPECT_FALSE(row.cancel);
            // A server's refusal is no network failure. (A connection dropped halfway may surface as a lost
            // connection or as missing bytes, depending on when the transport notices.)
            if (row.response.behaviour != TestHttpResponse::Behaviour::CutShort) {
                EXPECT_FALSE(ModelDownloadFailure::isNetworkUnreachable(error)) << error.what();
            }
        } catch (const TranscriptionError &error) {
            EXPECT_STREQ(row.name, "damaged weights") << error.what();
        }
        // The rows share one folder. A model left behind by one row would be found by the next,
        // which would then succeed without downloading anything.
        EXPECT_FALSE(QFileInfo::exists(installedFolder()));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    }
}

TEST_F(WhisperDownloadTest, UnreachableHostCountsAsNoNetwork)
{
    // A port that was free a moment ago: nothing listens there.
    quint16 port = 0;
    {
        QTcpServer probe;
        // No port is given, so the system picks a free one. The probe closes at the end of its
        // block, and the port is then refused to whoever connects.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    try {
        provider(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)))
            .downloadModel(modelsFolder(), {}, CancellationToken());
        FAIL() << "the download succeeded";
    } catch (const ModelDownloadError &error) {
        // The counterpart to the refusals above: a connection that cannot be made has to be
        // classed as a network failure, while a 404 or 500 must not be.
        EXPECT_TRUE(ModelDownloadFailure::isNetworkUnreachable(error)) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(installedFolder()));
}

TEST_F(WhisperDownloadTest, EngineDownloadsOnFirstRunAndTranscribesWithTheModel)
{
    serveModel();
    // Three seconds of a rising tone as a WAV file: what is said does not matter, only that the whole
    // pipeline runs on this recognizer.
    QByteArray wav = "RIFF";
    const qint32 sampleCount = 3 * 16000;
    // Numbers are appended in the byte order of the machine. WAV fields are little-endian, so this
    // relies on a little-endian host.
    const auto append32 = [&wav](qint32 value) { wav.append(reinterpret_cast<const char *>(&value), 4); };
    const auto append16 = [&wav](qint16 value) { wav.append(reinterpret_cast<const char *>(&value), 2); };
    // The RIFF size counts all that follows it: 36 bytes of header and 2 bytes a sample. For 48000
    // samples that is 96036.
    append32(36 + 2 * sampleCount);
    wav += "WAVEfmt ";
    // The format chunk has 16 bytes: PCM (1), one channel, 16000 samples a second, 32000 bytes a
    // second, 2 bytes a frame and 16 bits a sample. The byte rate and the frame size follow from
    // the others and have to change with them.
    append32(16);
    append16(1);
    append16(1);
    append32(16000);
    append32(32000);
    append16(2);
    append16(16);
    wav += "data";
    append32(2 * sampleCount);
    // The quadratic term makes the pitch rise from about 130 Hz to about 2570 Hz at the end. The
    // amplitude of 8000 stays well within 16 bits.
    for (qint32 i = 0; i < sampleCount; ++i)
        append16(qint16(8000 * std::sin(0.05 * i + 1e-5 * i * i)));
    const QString audio = m_folder.writeFile(QStringLiteral("tone.wav"), wav);

    TranscriptionEngine::Settings settings;
    settings.recognizerProvider = std::make_shared<WhisperRecognizerProvider>(provider(m_server.baseUrl()));
    settings.modelsFolder = modelsFolder();
    TranscriptionEngine engine(settings);
    EXPECT_FALSE(engine.isSpeechModelCached());
    // Both runs use the same engine, so the second one meets the model that the first one put on
    // disk.
    for (const bool firstRun : { true, false }) {
        SCOPED_TRACE(firstRun ? "first run" : "second run");
        // The callback may be called from worker threads, so the list is guarded.
        std::mutex mutex;
        QList<TranscriptionPhase::Kind> kinds;
        engine.transcribe(audio, QUuid::createUuid(), 1, [&](const TranscriptionPhase &phase) {
            const std::lock_guard lock(mutex);
            kinds.append(phase.kind());
        });
        // The download phase has to appear in the first run and must be absent from the second.
        EXPECT_EQ(kinds.contains(TranscriptionPhase::Kind::DownloadingWhisperModel), firstRun);
        EXPECT_TRUE(kinds.contains(TranscriptionPhase::Kind::Transcribing));
        EXPECT_EQ(kinds.last(), TranscriptionPhase::Kind::Merging);
    }
    EXPECT_TRUE(engine.isSpeechModelCached());
    // Two transcriptions leave one loaded recognizer, so the second run did not add another.
    EXPECT_EQ(engine.loadedRecognizerCount(), 1);
}

TEST(WhisperRecognizerTest, PipelineOptionsReproduceTheEnginesTranscription)
{
    REQUIRE_WHISPER_GOLDEN();
    WhisperKernels::useThreads(1);
    const QJsonObject golden = json(goldenFile("tiny80", "clip45s", "transcribe-nosuppress.json"));
    const std::vector<float> samples = wavSamples(path(QStringLiteral("audio/clip45s.wav")));
    // The application's options, with the fallback and the first-token test off so that the greedy
    // reference applies.
    DecodingOptions options = TranscriptionEngine::decodingOptions(224);
    options.language = QStringLiteral("en");
    options.temperatureFallbackCount = 0;
    options.firstTokenLogProbabilityThreshold.reset();
    options.windowClipTimeSeconds = 0;
    WhisperRecognizer recognizer(modelFolder("tiny80"), 1);
    int windows = 0;
    // The callback returns true each time, so it never stops the run and merely counts. Comparing
    // the count with the golden windows below requires it to be called once for each window.
    const QList<RecognitionResult> results = recognizer.transcribe(samples, options, [&] { return ++windows > 0; });
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(windows, golden.value(QLatin1String("windows")).toArray().size());
    EXPECT_DOUBLE_EQ(recognizer.progressFraction(), 1.0);
    QList<QJsonObject> expected;
    for (const QJsonValue &segment : golden.value(QLatin1String("segments")).toArray())
        if (!segment[QLatin1String("text")].toString().isEmpty())
            expected.append(segment.toObject());
    const QList<RecognizedSegment> &segments = results.front().segments;
    // An ASSERT, because the loop indexes both lists with the same i.
    ASSERT_EQ(segments.size(), expected.size());
    for (qsizetype i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].text, expected[i].value(QLatin1String("text")).toString());
        // Whisper's timestamp tokens are 0.02 s apart, so a time may be off by one such step.
        EXPECT_NEAR(segments[i].start, expected[i].value(QLatin1String("start")).toDouble(), 0.02);
        EXPECT_NEAR(segments[i].end, expected[i].value(QLatin1String("end")).toDouble(), 0.02);
        const QJsonArray words = expected[i].value(QLatin1String("words")).toArray();
        // words is optional; it has to be present before it is dereferenced below.
        ASSERT_TRUE(segments[i].words.has_value());
        ASSERT_EQ(segments[i].words->size(), words.size());
        for (qsizetype w = 0; w < words.size(); ++w) {
            EXPECT_EQ((*segments[i].words)[w].text, words[w][QLatin1String("word")].toString());
            EXPECT_NEAR((*segments[i].words)[w].start, words[w][QLatin1String("start")].toDouble(), 0.02);
        }
    }
}

TEST(WhisperRecognizerTest, FallbackSamplingIsRepeatableEmptyAudioIsSilentAndStopsWhenAsked)
{
    REQUIRE_WHISPER_GOLDEN();
    WhisperKernels::useThreads(1);
    const std::vector<float> samples = wavSamples(path(QStringLiteral("audio/clip06s.wav")));
    // The application's own options: language detection, and fallback to sampling, which these random
    // weights always need.
    const DecodingOptions options = TranscriptionEngine::decodingOptions(224);
    WhisperRecognizer recognizer(modelFolder("tiny80"), 1);
    const QList<RecognitionResult> first = recognizer.transcribe(samples, options, [] { return true; });
    // The same recognizer is used again, so equal results also mean that the first call leaves
    // behind no random state that would change the second.
    const QList<RecognitionResult> second = recognizer.transcribe(samples, options, [] { return true; });
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first, second);
    // Makes sure that sampling really took place. Without a temperature above 0 the comparison
    // above would cover nothing but greedy decoding.
    EXPECT_TRUE(std::any_of(first.front().segments.begin(), first.front().segments.end(),
                            [](const RecognizedSegment &s) { return s.temperature > 0; }));
    // Starts need not rise strictly, but a segment may begin at most 30 s before the one ahead of
    // it: 31 followed by 2 passes, 33 followed by 2 does not.
    for (qsizetype i = 1; i < first.front().segments.size(); ++i)
        EXPECT_LE(first.front().segments[i - 1].start, first.front().segments[i].start + 30.0f);

    const QList<RecognitionResult> silent
        = recognizer.transcribe(std::span<const float>(), options, [] { return true; });
    // Empty audio still gives one result, and that result has no segments.
    ASSERT_EQ(silent.size(), 1);
    EXPECT_TRUE(silent.front().segments.isEmpty());

    int calls = 0;
    // The first call makes calls 1, and 1 < 1 is false, so the recognizer is told to stop the
    // first time it asks. It must not ask again, which the count of 1 below confirms.
    const QList<RecognitionResult> stopped = recognizer.transcribe(samples, options, [&] { return ++calls < 1; });
    EXPECT_EQ(calls, 1);
    // Stopping may give no result at all or one without segments; either is accepted.
    EXPECT_TRUE(stopped.isEmpty() || stopped.front().segments.isEmpty());
}
