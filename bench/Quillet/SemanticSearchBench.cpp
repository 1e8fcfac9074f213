// A second semantic search over 10,000 cached lines: only the query is embedded, then the screen's job reads the
// project, loads the cache, ranks every line and builds its rows. Reported beside the time the local test server
// takes to answer one embedding request on its own, which is what the search adds to the model server's reply.
#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <search/SemanticSearchState.h>
#include <shell/AppState.h>
#include <support/TemporaryFolder.h>
#include <support/http/FakeOllamaServer.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTest>

namespace {

constexpr int lineCount = 10000;

struct Fixture
{
    QuilletTest::TemporaryFolder folder;
    QSettings settings { folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat };
    std::unique_ptr<AppState> app = std::make_unique<AppState>(settings);
    QuilletTest::FakeOllamaServer server;

    Fixture()
    {
        app->createProject(folder.filePath(QStringLiteral("Bench.qproj")));
        // The package is made on the job runner.
        if (!QTest::qWaitFor([this] { return !app->isOpening(); }, 30'000) || !app->currentSession())
            qFatal("the bench project could not be made");
        ProjectSession &session = *app->currentSession();
        for (int recordingNumber = 0; recordingNumber < 20; ++recordingNumber) {
            Recording recording;
            recording.id = QUuid::createUuid();
            recording.displayName = QStringLiteral("Interview %1").arg(recordingNumber + 1);
            recording.originalRelpath = QStringLiteral("media/x/original.wav");
            recording.status = RecordingStatus::transcribed;
            recording.createdAt = QDateTime::currentDateTimeUtc();
            recording.updatedAt = recording.createdAt;
            session.insertRecording(recording);
            QList<Segment> lines;
            for (int i = 0; i < lineCount / 20; ++i) {
                Segment line;
                line.id = QUuid::createUuid();
                line.recordingId = recording.id;
                line.start = i * 4.0;
                line.end = line.start + 4;
                line.text = QStringLiteral("Line %1 of interview %2 about rent, shifts and the people on the ward.")
                                .arg(i)
                                .arg(recordingNumber);
                line.orderIndex = i;
                line.createdAt = recording.createdAt;
                line.updatedAt = recording.createdAt;
                lines.append(line);
            }
            session.commitTranscriptionResult(recording.id, lines, {}, {});
        }
        server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    }

    // One search to its end; false when it did not finish.
    bool search(SemanticSearchState &state, const QString &query)
    {
        state.setQuery(query);
        state.runSearch();
        return QTest::qWaitFor([&] { return !state.isSearching(); }, 600000) && !state.results().isEmpty();
    }
};

void BM_SecondSearchOverCachedLines(benchmark::State &loop)
{
    Fixture fixture;
    SemanticSearchState state(*fixture.app->currentSession(), {});
    state.setServer(fixture.server.baseUrl());
    state.appear();
    if (!QTest::qWaitFor([&] { return state.didProbe(); }, 10000) || !state.environment()) {
        loop.SkipWithError("the test server did not answer the probe");
        return;
    }
    // The first search embeds every line and writes the cache.
    if (!fixture.search(state, QStringLiteral("warm up"))) {
        loop.SkipWithError("the first search did not finish");
        return;
    }
    int queries = 0;
    for (auto _ : loop) {
        if (!fixture.search(state, QStringLiteral("money worries %1").arg(++queries)))
            loop.SkipWithError("a search did not finish");
    }
    // What the server alone takes for one embedding request, measured the same way from this thread.
    QNetworkAccessManager client;
    QElapsedTimer timer;
    qint64 serverNanoseconds = 0;
    constexpr int serverRounds = 20;
    for (int i = 0; i < serverRounds; ++i) {
        QNetworkRequest request(QUrl(fixture.server.baseUrl().toString() + QStringLiteral("/api/embeddings")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        timer.start();
        QNetworkReply *reply = client.post(request, QByteArray(R"({"model":"nomic-embed-text","prompt":"x"})"));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            loop.SkipWithError("the test server did not answer");
        serverNanoseconds += timer.nsecsElapsed();
        reply->deleteLater();
    }
    loop.counters["lines"] = lineCount;
    loop.counters["server_reply_ms"] = double(serverNanoseconds) / serverRounds / 1e6;
}
BENCHMARK(BM_SecondSearchOverCachedLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
