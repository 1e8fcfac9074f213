/*
 * Tests the version comparison, the trimming of release notes, the network check and the alert
 * that reports its outcome. The text helpers run over tables of cases, while the network tests
 * send real requests to a local server that hands back a prepared answer. Outcomes depend on the
 * running application's version, so the fixture pins it and puts the old one back afterwards. The
 * menu item test then follows one check from the trigger through the alert to the opened download
 * address.
 */
#include <help/CheckForUpdatesMenuItem.h>
#include <services/UpdateChecker.h>

#include <support/http/TestHttpServer.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using QuilletTest::TestHttpResponse;
using QuilletTest::TestHttpServer;

namespace {

// Parts compare as numbers, not as text: 1.10 beats 1.9 because 10 is greater than 9, although
// text order says the opposite. A missing part counts as zero, so 1.2 and 1.2.0 are equal and
// neither direction is newer.
TEST(UpdateCheckerTest, VersionsCompareNumberByNumber)
{
    struct Case
    {
        const char *candidate;
        const char *reference;
        bool isNewer;
    };
    // Malformed candidates must not pass as newer: 1.2.3-beta loses to 1.2.2, and the twenty-digit
    // number, too large for 64 bits, loses to 1. An empty part is dropped rather than read as
    // zero, since 1..3 has to beat 1.2, which 1.3 does and 1.0.3 would not.
    const Case cases[] = {
        { "1.10", "1.9", true },
        { "1.9", "1.10", false },
        { "1.2", "1.2.0", false },
        { "1.2.0", "1.2", false },
        { "2", "1.99.99", true },
        { "1.2.3-beta", "1.2.2", false },
        { "v2.0", "1.0", false },
        { "0.0.1", "0.0.0", true },
        { "0", "0.0.0", false },
        { "1..3", "1.2", true },
        { "", "0.0.0", false },
        { "+2", "1", true },
        { "99999999999999999999", "1", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateChecker::isVersion(QString::fromUtf8(c.candidate), QString::fromUtf8(c.reference)), c.isNewer)
            << c.candidate << " against " << c.reference;
}

// Surrounding blanks go first, then the text is cut before whitespace followed by a heading such
// as v1.3 and a colon. In the first row the heading v1.4 opens the text after two spaces and has
// to survive, otherwise nothing would be left. Without the v or without the colon a number is
// ordinary prose and stays.
TEST(UpdateCheckerTest, ReleaseNotesStopAtTheFirstOlderHeading)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("  v1.4: Faster export.\n\nv1.3: Older fix.\n"), QStringLiteral("v1.4: Faster export.") },
        { QStringLiteral("Faster export v1.3: older words"), QStringLiteral("Faster export") },
        { QStringLiteral("Faster export 1.3: kept"), QStringLiteral("Faster export 1.3: kept") },
        { QStringLiteral("Faster export v1.3 kept"), QStringLiteral("Faster export v1.3 kept") },
        { QStringLiteral("New\tv2.0.1: old"), QStringLiteral("New") },
        { QStringLiteral(" \n\t "), QString() },
    };
    for (const auto &[notes, expected] : cases)
        EXPECT_EQ(UpdateChecker::latestReleaseNotes(notes), expected) << notes.toStdString();
}

// Runs one check against the local test server and waits for its result.
class UpdateCheckAgainstServer : public ::testing::Test
{
protected:
    // The application version is global to the process, so it is saved here and restored in
    // TearDown to keep later tests unaffected. The value 1.4.0 is the installed version that the
    // manifests below are measured against.
    void SetUp() override
    {
        m_savedVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    }
    void TearDown() override { QCoreApplication::setApplicationVersion(m_savedVersion); }

    // Starts one check and keeps the event loop turning until the callback fills the result. The
    // 15 second wait is longer than the default 10 second timeout, so a slow check reports its own
    // failure before the wait gives up. An empty return means that no callback came; callers
    // assert on it before dereferencing.
    std::optional<UpdateCheckResult> checkAnswering(const TestHttpResponse &response, int timeout = 10000)
    {
        // The answer is captured by value because the route stays registered after this call
        // returns. Tests that call this in a loop rely on the new route replacing the previous one
        // for the same path.
        m_server.route("GET", QStringLiteral("/version.json"), [response](const auto &) { return response; });
        QObject context;
        std::optional<UpdateCheckResult> result;
        UpdateChecker::check(
            &context, [&result](const UpdateCheckResult &found) { result = found; },
            QUrl(m_server.baseUrl().toString() + QStringLiteral("/version.json")), timeout);
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 15000))
            ADD_FAILURE() << "the check never finished";
        return result;
    }

    TestHttpServer m_server;
    QString m_savedVersion;
};

TEST_F(UpdateCheckAgainstServer, NewerSameAndOlderManifests)
{
    // The unknown key "extra" must be ignored, so that a manifest can gain fields without breaking
    // installed copies. Version 1.10.0 is newer than 1.4.0 only when the second parts compare as
    // numbers.
    const std::optional<UpdateCheckResult> newer = checkAnswering(TestHttpResponse::json(
        R"({"version":"1.10.0","download":"https://brevane.org/get/1.10","notes":"v1.10.0: Faster.","extra":1})"));
    ASSERT_TRUE(newer);
    EXPECT_EQ(*newer,
              UpdateCheckResult::updateAvailable(QStringLiteral("1.4.0"), QStringLiteral("1.10.0"),
                                                 QUrl(QStringLiteral("https://brevane.org/get/1.10")),
                                                 QStringLiteral("v1.10.0: Faster.")));
    // The request is a plain GET with nothing of ours in it.
    const QuilletTest::TestHttpRequest request = m_server.requests().constLast();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_TRUE(request.query.isEmpty());
    EXPECT_TRUE(request.body.isEmpty());

    // 1.4 equals the installed 1.4.0 and 1.3.9 is older, and both give the same up-to-date result,
    // which names the installed version and not the one from the manifest. Notes may be null here,
    // while a number in their place is a failure in the next test.
    for (const char *version : { "1.4", "1.3.9" }) {
        const std::optional<UpdateCheckResult> same = checkAnswering(TestHttpResponse::json(
            QByteArray(R"({"version":")") + version + R"(","download":"https://brevane.org/get","notes":null})"));
        ASSERT_TRUE(same);
        EXPECT_EQ(*same, UpdateCheckResult::upToDate(QStringLiteral("1.4.0"))) << version;
    }
}

// Whatever goes wrong, the caller gets one and the same result, so the alert needs no case for
// each cause.
TEST_F(UpdateCheckAgainstServer, EveryBadAnswerIsTheOneFailure)
{
    const UpdateCheckResult failure = UpdateCheckResult::failed(UpdateChecker::failureMessage());
    EXPECT_THAT(failure.message.toStdString(), ::testing::HasSubstr("or visit brevane.org directly."));
    // Each row spoils one thing. The 404 and 500 rows carry a complete manifest with a newer
    // version, so nothing but the status can make them fail, and the row with numeric notes is
    // otherwise valid as well.
    const std::pair<const char *, TestHttpResponse> answers[] = {
        { "not JSON", TestHttpResponse::json("{version") },
        { "an HTML page", TestHttpResponse::bytes("<html><body>Hello</body></html>", "text/html") },
        { "not an object", TestHttpResponse::json(R"(["2.0"])") },
        { "no download", TestHttpResponse::json(R"({"version":"2.0"})") },
        { "a number for a version", TestHttpResponse::json(R"({"version":2,"download":"https://a.b"})") },
        { "notes that are not text",
          TestHttpResponse::json(R"({"version":"2.0","download":"https://a.b","notes":3})") },
        { "404", TestHttpResponse::json(R"({"version":"2.0","download":"https://a.b"})", 404) },
        { "500", TestHttpResponse::json(R"({"version":"2.0","download":"https://a.b"})", 500) },
        { "204", TestHttpResponse::json(QByteArray(), 204) },
        { "a dropped connection", TestHttpResponse::closeWithoutAnswer() },
    };
    for (const auto &[what, answer] : answers) {
        const std::optional<UpdateCheckResult> result = checkAnswering(answer);
        ASSERT_TRUE(result) << what;
        EXPECT_EQ(*result, failure) << what;
    }
    // The server accepts the request and stays silent, so the check has to end through its own
    // timeout. 300 ms keeps the test short and lies far below the 15 second wait.
    const std::optional<UpdateCheckResult> silent = checkAnswering(TestHttpResponse::hang(), 300);
    ASSERT_TRUE(silent);
    EXPECT_EQ(*silent, failure);
}

// An unusable download address does not fail the check: the update is still reported, with the
// fallback page in place of the address. Version 9.0 is newer than 1.4.0, so each row reaches the
// result that carries an address.
TEST_F(UpdateCheckAgainstServer, OnlyAbsoluteHttpsDownloadAddressesAreKept)
{
    // The https row without a host shows that the right scheme alone is not enough.
    const std::pair<const char *, QUrl> cases[] = {
        { "https://brevane.org/get", QUrl(QStringLiteral("https://brevane.org/get")) },
        { "http://brevane.org/get", UpdateChecker::fallbackDownloadURL() },
        { "file:///etc/passwd", UpdateChecker::fallbackDownloadURL() },
        { "javascript:alert(1)", UpdateChecker::fallbackDownloadURL() },
        { "/relative/page", UpdateChecker::fallbackDownloadURL() },
        { "https:///no-host", UpdateChecker::fallbackDownloadURL() },
        { "not an address at all %%", UpdateChecker::fallbackDownloadURL() },
    };
    for (const auto &[download, expected] : cases) {
        const std::optional<UpdateCheckResult> result = checkAnswering(
            TestHttpResponse::json(QByteArray(R"({"version":"9.0","download":")") + download + R"("})"));
        ASSERT_TRUE(result) << download;
        EXPECT_EQ(result->downloadURL, expected) << download;
    }
    EXPECT_EQ(UpdateChecker::fallbackDownloadURL(), QUrl(QStringLiteral("https://brevane.org/beta")));
}

// Records the addresses that would otherwise open in a browser. QDesktopServices calls its handler
// through a slot name, so this has to be a QObject with a declared slot, and because the class
// lives in a .cpp file the moc output is included at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// Follows the item through a whole check: its label and enabled state while waiting, the alert,
// and the address behind the default button.
TEST_F(UpdateCheckAgainstServer, MenuItemWaitsThenShowsThePlainTextAlert)
{
    // The delay of 200 ms keeps the answer from arriving at once, so the checks right after the
    // trigger see the item while it is still waiting.
    m_server.route("GET", QStringLiteral("/version.json"), [](const auto &) {
        TestHttpResponse answer = TestHttpResponse::json(
            R"({"version":"2.0","download":"https://brevane.org/get/2.0","notes":"<b>Bold</b> v1.9: old"})");
        answer.delayMilliseconds = 200;
        return answer;
    });
    CheckForUpdatesMenuItem item;
    item.setManifestURL(QUrl(m_server.baseUrl().toString() + QStringLiteral("/version.json")));
    EXPECT_EQ(item.text(), QStringLiteral("Check for Updates\u2026"));
    QMessageBox *alert = nullptr;
    // The alert is handed over by the signal, so the pointer stays null until the answer has been
    // processed; the wait below depends on that.
    QObject::connect(&item, &CheckForUpdatesMenuItem::presented, [&alert](QMessageBox *shown) { alert = shown; });
    item.trigger();
    EXPECT_EQ(item.text(), QStringLiteral("Checking for Updates\u2026"));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&alert] { return alert != nullptr; }, 15000));
    EXPECT_EQ(item.text(), QStringLiteral("Check for Updates\u2026"));
    EXPECT_TRUE(item.isEnabled());

    // Notes come from the network, so markup has to appear as typed and not be rendered. The text
    // also shows the cut at the older heading: "v1.9: old" is gone and the bold tags remain
    // visible.
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->text(), QStringLiteral("Quillet 2.0 Is Available"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("You have 1.4.0.\n\n<b>Bold</b>"));
    QStringList titles;
    for (QAbstractButton *button : alert->buttons())
        titles.append(button->text());
    // QMessageBox orders its buttons by platform convention, so the titles are compared without
    // regard to order.
    EXPECT_THAT(titles,
                ::testing::UnorderedElementsAre(QStringLiteral("Download"), QStringLiteral("Later"),
                                                QStringLiteral("See All Changes")));
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Download"));

    UrlCatcher catcher;
    // The handler is registered for the whole process and points at a local object, so it is
    // removed right after the click, before the catcher goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    alert->defaultButton()->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_THAT(catcher.opened, ::testing::ElementsAre(QUrl(QStringLiteral("https://brevane.org/get/2.0"))));
}

// Calls the static functions directly with finished results, so no server or menu item is
// involved.
TEST(UpdateCheckerAlertTest, UpToDateAndFailedAlertsSayWhatHappened)
{
    QMessageBox *upToDate = CheckForUpdatesMenuItem::present(UpdateCheckResult::upToDate(QStringLiteral("1.4.0")));
    EXPECT_EQ(upToDate->text(), QStringLiteral("You're Up to Date"));
    EXPECT_EQ(upToDate->informativeText(), QStringLiteral("Quillet 1.4.0 is the latest beta build."));
    EXPECT_EQ(upToDate->buttons().size(), 1);
    upToDate->close();

    QMessageBox *failed = CheckForUpdatesMenuItem::present(UpdateCheckResult::failed(QStringLiteral("No network.")));
    EXPECT_EQ(failed->text(), QStringLiteral("Couldn't Check for Updates"));
    EXPECT_EQ(failed->informativeText(), QStringLiteral("No network."));
    failed->close();

    // Notes made of blanks count as no notes: the message ends after the installed version,
    // without the empty line that separates notes from it.
    EXPECT_EQ(CheckForUpdatesMenuItem::updateMessage(UpdateCheckResult::updateAvailable(
                  QStringLiteral("1.0"), QStringLiteral("2.0"), QUrl(), QStringLiteral("  \n "))),
              QStringLiteral("You have 1.0."));
}

} // namespace

#include "UpdateCheckerTest.moc"
