// The semantic search screen against the local test server.
//
// BM_SecondSearchOverCachedLines: a second search over 10,000 cached lines: only the query is embedded, then the
// screen's job reads the project, loads the cache, ranks every line and builds its rows. Reported beside the time the
// local test server takes to answer one embedding request on its own, which is what the search adds to the model
// server's reply.
//
// BM_CancelWhilePreparing: Cancel pressed while a search of a 1,000-interview study (500,000 timed lines) is still
// "Preparing…", reading every line. The study is built once into /tmp/quillet-search-bench/ (minutes) and copied for
// each run. Run it by hand on a machine whose load is written down beside the figures.
#include "LargeStudy.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <design/BrevaneButton.h>
#include <search/SemanticSearchState.h>
#include <search/SemanticSearchView.h>
#include <shell/AppState.h>
#include <support/TemporaryFolder.h>
#include <support/http/FakeOllamaServer.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <iostream>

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

// The 1,000-interview study, built once and kept; empty when it could not be.
QString largeStudy()
{
    const LargeStudyShape shape = LargeStudyShape::scaled(5);
    const QString cacheRoot = QStringLiteral("/tmp/quillet-search-bench");
    const QString folder = QDir(cacheRoot).filePath(shape.cacheKey());
    const QString package = QDir(folder).filePath(QStringLiteral("Study.qproj"));
    const QString builtMark = QDir(folder).filePath(QStringLiteral("built"));
    QDir().mkpath(cacheRoot);
    // Runs side by side share the cache: one builds while the others wait.
    QLockFile building(folder + QStringLiteral(".lock"));
    building.setStaleLockTime(0);
    if (!building.lock())
        return {};
    if (!QFile::exists(builtMark)) {
        std::cout << "Building the study into " << folder.toStdString() << " ..." << std::endl;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        try {
            LargeStudy::build(package, shape);
        } catch (const std::exception &error) {
            std::cerr << "building the study failed: " << error.what() << std::endl;
            return {};
        }
        QFile mark(builtMark);
        if (!mark.open(QIODevice::WriteOnly))
            return {};
    }
    return package;
}

// Each iteration starts a search, lets its read of every line run for a second, and presses Cancel with the mouse.
// Timed: from the click until the screen is idle again (the progress gone, the field usable, the change drawn).
// Counters: until the search's work has stopped (the job runner idle: the read given up part-way), the requests the
// cancelled searches still sent to the model server, and, measured once before the iterations, how long "Preparing…"
// lasts when the search is left to run (its reads, until the first model step; that search is then cancelled).
void BM_CancelWhilePreparing(benchmark::State &loop)
{
    const QString study = largeStudy();
    if (study.isEmpty()) {
        loop.SkipWithError("the study could not be built");
        return;
    }
    QuilletTest::TemporaryFolder folder;
    const QString package = folder.filePath(QStringLiteral("Study.qproj"));
    if (!LargeStudy::copyPackage(study, package)) {
        loop.SkipWithError("the study could not be copied");
        return;
    }
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    AppState app(settings);
    app.openProject(package);
    if (!QTest::qWaitFor([&] { return !app.isOpening(); }, 120'000) || !app.currentSession()) {
        loop.SkipWithError("the study did not open");
        return;
    }
    QuilletTest::FakeOllamaServer server;
    server.setInstalledModels({ QStringLiteral("nomic-embed-text") });
    {
        SemanticSearchView view(*app.currentSession(), {});
        SemanticSearchState &state = view.state();
        state.setServer(server.baseUrl());
        view.resize(900, 600);
        view.show();
        if (!QTest::qWaitFor([&] { return state.didProbe(); }, 10000) || !state.environment()) {
            loop.SkipWithError("the test server did not answer the probe");
            return;
        }
        auto *field = view.findChild<QLineEdit *>(QStringLiteral("searchField"));
        auto *cancel = view.findChild<BrevaneButton *>(QStringLiteral("contentCancelButton"));
        const auto preparing = [&] { return state.progressText() == QStringLiteral("Preparing\u2026"); };
        const auto start = [&](const QString &query) {
            field->setText(query);
            state.setQuery(query);
            state.runSearch();
            return preparing();
        };
        const auto idle = [&] {
            return !state.isSearching() && !state.progressText() && field->isEnabled() && !cancel->isVisible();
        };
        QElapsedTimer clock;

        // Left to run: "Preparing…" until the first model step replaces it, then cancelled there.
        if (!start(QStringLiteral("warm up"))) {
            loop.SkipWithError("the search did not start");
            return;
        }
        clock.start();
        if (!QTest::qWaitFor([&] { return !preparing(); }, 120'000)) {
            loop.SkipWithError("the search never got past its reads");
            return;
        }
        const double preparingMilliseconds = double(clock.nsecsElapsed()) / 1e6;
        state.cancelSearch();
        app.jobs().waitForIdle(120'000);
        QCoreApplication::processEvents();
        const int requestsBefore = server.embeddingCount();

        double stoppedMilliseconds = 0;
        double longestStoppedMilliseconds = 0;
        int iterations = 0;
        for (auto _ : loop) {
            if (!start(QStringLiteral("money worries %1").arg(++iterations))) {
                loop.SkipWithError("the search did not start");
                break;
            }
            QTest::qWait(1000);
            if (!preparing() || !cancel->isVisible()) {
                loop.SkipWithError("the search was no longer preparing after a second");
                break;
            }
            clock.start();
            QTest::mouseClick(cancel, Qt::LeftButton);
            QCoreApplication::processEvents();
            // A screen that waits for its search before it gives the field back is timed until it does.
            while (!idle() && clock.elapsed() < 120'000) {
                QThread::usleep(100);
                QCoreApplication::processEvents();
            }
            const qint64 idleNanoseconds = clock.nsecsElapsed();
            if (!idle()) {
                loop.SkipWithError("the screen was not idle two minutes after Cancel");
                break;
            }
            loop.SetIterationTime(double(idleNanoseconds) / 1e9);
            if (!app.jobs().waitForIdle(120'000)) {
                loop.SkipWithError("the cancelled search did not stop");
                break;
            }
            const double stopped = double(clock.nsecsElapsed()) / 1e6;
            stoppedMilliseconds += stopped;
            longestStoppedMilliseconds = std::max(longestStoppedMilliseconds, stopped);
            QCoreApplication::processEvents();
            if (!idle()) {
                loop.SkipWithError("the cancelled search showed something after Cancel");
                break;
            }
        }
        loop.counters["lines"] = double(app.currentSession()->storeForJobs().countSegments());
        loop.counters["preparing_ms"] = preparingMilliseconds;
        loop.counters["work_stopped_ms"] = iterations > 0 ? stoppedMilliseconds / iterations : 0;
        loop.counters["work_stopped_max_ms"] = longestStoppedMilliseconds;
        // Requests the cancelled searches still sent to the model server: none once Cancel reaches the reads.
        loop.counters["model_requests_after_cancel"] = server.embeddingCount() - requestsBefore;
    }
    app.closeProject();
    app.jobs().waitForIdle(60'000);
}
BENCHMARK(BM_CancelWhilePreparing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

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
