/*
 * Runs ModelInstaller::install against local folders and a test HTTP server, and checks both its
 * result or exception and what it leaves on disk. The fixture supplies a request for a two-file
 * model whose destination lies in a temporary folder; tests then alter the source, the files, the
 * timeout or the check. A successful install must leave just the model folder in its parent. The
 * failure and cancellation tests look for an absent destination or an empty parent, since the
 * folder's presence is what marks a model as installed.
 */
#include <BrevaneTranscription/CancellationToken.h>
#include <BrevaneTranscription/ModelDownloadError.h>
#include <BrevaneTranscription/ModelDownloadFailure.h>
#include <BrevaneTranscription/ModelInstaller.h>
#include <BrevaneTranscription/TranscriptionCancelled.h>

#include "support/TemporaryFolder.h"
#include "support/http/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using QuilletTest::TemporaryFolder;
using QuilletTest::TestHttpResponse;
using QuilletTest::TestHttpServer;

namespace {

const QByteArray acousticBytes(3000, 'a');
// 17 bytes long; the size check below asks for one more.
const QByteArray dictionaryBytes = "hello HH AH L OW\n";

// Neither entry gives an expected size, so a test that wants the size checked sets it on its own
// copy of the request.
QList<ModelFile> modelFiles()
{
    return { { QStringLiteral("acoustic/means"), std::nullopt }, { QStringLiteral("words.dict"), std::nullopt } };
}

// A file that cannot be opened reads as empty. Both expected contents are non-empty, so a missing
// file shows up as a failed comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the models folder holds besides the installed model: nothing may be left behind by a failed install.
QStringList leftovers(const QString &modelsFolder)
{
    // Hidden entries are included so that a dot-named leftover is seen too. A folder that does not
    // exist lists as empty, so a parent that was never created also passes the checks for nothing
    // left.
    return QDir(modelsFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ModelInstallerTest : public ::testing::Test
{
protected:
    // Builds a request that should succeed if the source holds both files. Tests that need a
    // failure change the returned copy.
    ModelInstaller::Request request(const QUrl &source) const
    {
        ModelInstaller::Request request;
        request.source = source;
        request.files = modelFiles();
        // Nothing in the fixture creates models/repo, so the installer has to make the missing
        // parents itself.
        request.destinationFolder = m_folder.filePath(QStringLiteral("models/repo/variant"));
        request.transferTimeout = std::chrono::milliseconds(2000);
        return request;
    }

    QString parentOfDestination() const { return m_folder.filePath(QStringLiteral("models/repo")); }

    // Registers both files under prefix, matching the source URL's path followed by the relative
    // file name. An empty prefix serves them directly under the base URL.
    void serveModel(TestHttpServer &server, const QString &prefix) const
    {
        server.route("GET", prefix + QStringLiteral("/acoustic/means"),
                     [](const auto &) { return TestHttpResponse::bytes(acousticBytes); });
        server.route("GET", prefix + QStringLiteral("/words.dict"),
                     [](const auto &) { return TestHttpResponse::bytes(dictionaryBytes); });
    }

    // GoogleTest makes a new fixture object for each test, so no test sees a model installed by
    // another.
    TemporaryFolder m_folder;
};

TEST_F(ModelInstallerTest, InstallsFromAFolderSourceWithByteProgress)
{
    const TemporaryFolder source;
    source.writeFile(QStringLiteral("acoustic/means"), acousticBytes);
    source.writeFile(QStringLiteral("words.dict"), dictionaryBytes);

    QList<double> fractions;
    const QString installed = ModelInstaller::install(
        request(QUrl::fromLocalFile(source.path())), [&](double fraction) { fractions.append(fraction); },
        CancellationToken());

    EXPECT_EQ(installed, m_folder.filePath(QStringLiteral("models/repo/variant")));
    EXPECT_EQ(readAll(installed + QStringLiteral("/acoustic/means")), acousticBytes);
    EXPECT_EQ(readAll(installed + QStringLiteral("/words.dict")), dictionaryBytes);
    // Fatal on purpose: calling back() on an empty list below would be undefined.
    ASSERT_FALSE(fractions.isEmpty());
    // Equal neighbours still count as sorted, so a repeated fraction is fine and only a step
    // backwards fails.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // Exactly one entry, so anything left beside the finished model fails the test as well.
    EXPECT_EQ(leftovers(parentOfDestination()), QStringList { QStringLiteral("variant") });
}

TEST_F(ModelInstallerTest, InstallsFromAnHttpSource)
{
    TestHttpServer server;
    serveModel(server, QStringLiteral("/files/en"));
    QUrl source = server.baseUrl();
    // The file names are appended to this path: acoustic/means is requested as
    // /files/en/acoustic/means.
    source.setPath(QStringLiteral("/files/en"));

    QList<double> fractions;
    const QString installed = ModelInstaller::install(
        request(source), [&](double f) { fractions.append(f); }, CancellationToken());

    EXPECT_EQ(readAll(installed + QStringLiteral("/acoustic/means")), acousticBytes);
    EXPECT_EQ(readAll(installed + QStringLiteral("/words.dict")), dictionaryBytes);
    EXPECT_EQ(server.requestCount(QStringLiteral("/files/en/acoustic/means")), 1);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_EQ(leftovers(parentOfDestination()), QStringList { QStringLiteral("variant") });
}

// The second install uses an equal request, finds the destination folder in place and must return
// without contacting the server.
TEST_F(ModelInstallerTest, AnInstalledModelIsNotFetchedAgain)
{
    TestHttpServer server;
    serveModel(server, QString());
    ModelInstaller::install(request(server.baseUrl()), {}, CancellationToken());
    // Drops what the first install requested, so that the final check sees only the second one.
    server.clearRequests();

    ModelInstaller::install(request(server.baseUrl()), {}, CancellationToken());

    EXPECT_TRUE(server.requests().isEmpty());
}

struct FailureCase
{
    const char *name;
    // Only words.dict varies between rows; acoustic/means is served whole, so a failure strikes a
    // model that is partly obtainable.
    TestHttpResponse dictionaryResponse;
    ModelDownloadError::Domain domain;
    // Applies only when the error arrives in the Network domain; see the comparison in the loop.
    bool unreachable;
};

// Whatever goes wrong, the model folder must not exist afterwards: its presence alone means "installed".
TEST_F(ModelInstallerTest, AFailedDownloadLeavesNothingThatCountsAsInstalled)
{
    const std::vector<FailureCase> cases {
        { "server error", TestHttpResponse::json("{}", 500), ModelDownloadError::Domain::HttpStatus, false },
        { "missing file", TestHttpResponse::json("{}", 404), ModelDownloadError::Domain::HttpStatus, false },
        { "cut short", TestHttpResponse::cutShort(QByteArray(5000, 'd'), 1200), ModelDownloadError::Domain::Network,
          true },
        { "connection dropped", TestHttpResponse::closeWithoutAnswer(), ModelDownloadError::Domain::Network, true },
        { "server hangs", TestHttpResponse::hang(), ModelDownloadError::Domain::Network, true },
    };
    for (const FailureCase &row : cases) {
        SCOPED_TRACE(row.name);
        // A folder and server for each row keep one row's remains from affecting the next.
        const TemporaryFolder folder;
        TestHttpServer server;
        server.route("GET", QStringLiteral("/acoustic/means"),
                     [](const auto &) { return TestHttpResponse::bytes(acousticBytes); });
        // Capturing row by reference works because the server is destroyed at the end of the
        // iteration, before row changes.
        server.route("GET", QStringLiteral("/words.dict"), [&](const auto &) { return row.dictionaryResponse; });
        ModelInstaller::Request failing = request(server.baseUrl());
        failing.destinationFolder = folder.filePath(QStringLiteral("models/variant"));
        // Shorter than the fixture's two seconds, since the "server hangs" row has to wait for the
        // timeout to run out.
        failing.transferTimeout = std::chrono::milliseconds(300);

        try {
            ModelInstaller::install(failing, {}, CancellationToken());
            // Unlike FAIL, this does not return, so the folder check below and the remaining rows
            // still run.
            ADD_FAILURE() << "the install succeeded";
        } catch (const ModelDownloadError &error) {
            // A cut-short body may surface as a dropped connection or as missing bytes, depending on timing.
            if (row.domain != ModelDownloadError::Domain::Network
                || error.domain() != ModelDownloadError::Domain::Incomplete) {
                EXPECT_EQ(error.domain(), row.domain) << error.nativeDescription().toStdString();
            }
            // The expectation follows the domain that was actually reported. For "cut short", a
            // Network error must be classified as unreachable, while an Incomplete one must not:
            // true && false gives false. For the HTTP rows it is false either way.
            EXPECT_EQ(ModelDownloadFailure::isNetworkUnreachable(error),
                      row.unreachable && error.domain() == ModelDownloadError::Domain::Network);
            // The message is the same for each kind of failure; the details are in
            // nativeDescription().
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("The speech model could not be downloaded."));
        }
        EXPECT_TRUE(leftovers(folder.filePath(QStringLiteral("models"))).isEmpty());
    }
}

TEST_F(ModelInstallerTest, AnUnreachableServerIsClassifiedAsNoNetwork)
{
    // A port that was just free on the loopback: nothing listens there, so the connection is refused.
    quint16 port = 0;
    {
        // The inner scope closes the probe before the install starts. While it was still
        // listening, a connection to the port would not be refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    try {
        ModelInstaller::install(request(QUrl(QStringLiteral("http://127.0.0.1:%1/model").arg(port))), {},
                                CancellationToken());
        FAIL() << "the install succeeded";
    } catch (const ModelDownloadError &error) {
        EXPECT_TRUE(ModelDownloadFailure::isNetworkUnreachable(error)) << error.nativeDescription().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath(QStringLiteral("models/repo/variant"))));
}

// The folder source holds one of the two files. The install must fail as a whole and not leave the
// file that was present.
TEST_F(ModelInstallerTest, AFolderSourceWithAMissingFileFails)
{
    const TemporaryFolder source;
    source.writeFile(QStringLiteral("acoustic/means"), acousticBytes);

    EXPECT_THROW(ModelInstaller::install(request(QUrl::fromLocalFile(source.path())), {}, CancellationToken()),
                 ModelDownloadError);
    EXPECT_TRUE(leftovers(parentOfDestination()).isEmpty());
}

TEST_F(ModelInstallerTest, FilesThatFailTheirCheckAreNotInstalled)
{
    const TemporaryFolder source;
    source.writeFile(QStringLiteral("acoustic/means"), acousticBytes);
    source.writeFile(QStringLiteral("words.dict"), dictionaryBytes);
    ModelInstaller::Request checked = request(QUrl::fromLocalFile(source.path()));
    // Stands for a model whose files all arrive but are then rejected. The exception thrown by the
    // check must reach the caller as a TranscriptionError.
    checked.check = [](const QString &) { throw TranscriptionError(QStringLiteral("Not a model.")); };
    ModelInstaller::Request sized = request(QUrl::fromLocalFile(source.path()));
    // Expects 18 bytes where the source file has 17, so the copy is complete and still has the
    // wrong size.
    sized.files[1].expectedBytes = dictionaryBytes.size() + 1;

    EXPECT_THROW(ModelInstaller::install(checked, {}, CancellationToken()), TranscriptionError);
    EXPECT_THROW(ModelInstaller::install(sized, {}, CancellationToken()), ModelDownloadError);
    // One look covers both attempts, as they share the same destination.
    EXPECT_TRUE(leftovers(parentOfDestination()).isEmpty());
}

TEST_F(ModelInstallerTest, CancellingDuringADownloadStopsItAndLeavesNothing)
{
    TestHttpServer server;
    server.route("GET", QStringLiteral("/acoustic/means"),
                 [](const auto &) { return TestHttpResponse::bytes(acousticBytes); });
    server.route("GET", QStringLiteral("/words.dict"), [](const auto &) { return TestHttpResponse::hang(); });
    const CancellationToken cancellation;
    ModelInstaller::Request hanging = request(server.baseUrl());
    // A minute is far longer than the test should take, so the install ends through cancellation
    // and not through the timeout.
    hanging.transferTimeout = std::chrono::milliseconds(60000);
    std::thread canceller([&] {
        // Waits until the server has seen the request for words.dict, which it never answers. The
        // cancellation therefore lands during a transfer and not before the install has begun.
        while (server.requestCount(QStringLiteral("/words.dict")) == 0)
            std::this_thread::yield();
        cancellation.cancel();
    });

    EXPECT_THROW(ModelInstaller::install(hanging, {}, cancellation), TranscriptionCancelled);
    // EXPECT_THROW does not leave the test on a mismatch, so the join is reached. Destroying a
    // thread that is still joinable would end the program.
    canceller.join();
    EXPECT_TRUE(leftovers(parentOfDestination()).isEmpty());
}

// Two threads install to the same destination. Both must get a path back, yet each file may be
// fetched only once, whether the calls overlap or run one after the other.
TEST_F(ModelInstallerTest, ConcurrentInstallsFetchTheModelOnce)
{
    TestHttpServer server;
    serveModel(server, QString());
    // Atomic because both threads may increment it at the same time.
    std::atomic<int> succeeded = 0;
    auto installOnce = [&] {
        if (!ModelInstaller::install(request(server.baseUrl()), {}, CancellationToken()).isEmpty())
            ++succeeded;
    };

    std::thread first(installOnce);
    std::thread second(installOnce);
    first.join();
    second.join();

    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(server.requestCount(QStringLiteral("/words.dict")), 1);
    EXPECT_EQ(leftovers(parentOfDestination()), QStringList { QStringLiteral("variant") });
}

TEST_F(ModelInstallerTest, RefusesFileNamesThatLeaveTheModelFolder)
{
    ModelInstaller::Request escaping = request(QUrl::fromLocalFile(m_folder.path()));
    // Joined to the destination models/repo/variant, this name would point to models/repo/outside,
    // beside the model folder.
    escaping.files = { { QStringLiteral("../outside"), std::nullopt } };

    EXPECT_THROW(ModelInstaller::install(escaping, {}, CancellationToken()), TranscriptionError);
}

} // namespace
