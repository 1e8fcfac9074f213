/*
 * Exercises the list of recently opened packages and the path to reopen. Opening puts an entry at
 * the front and sets the reopen path, closing clears that path but keeps the entries, and prune
 * and visible ask a predicate from the caller which packages to keep or show. Entries hold
 * resolved paths, so one package reached through several spellings stays one entry. The whole
 * state is saved as JSON and must read back equal.
 */
#include <BrevaneModel/ModelDataError.h>
#include <BrevaneModel/RecentProjects.h>

#include "ModelFixtures.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

using namespace ModelFixtures;

namespace {

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Paths under a folder that does not exist resolve to themselves, which keeps these tests off the disk.
QString package(int number)
{
    return QStringLiteral("/nonexistent-quillet/p%1.qproj").arg(number);
}

TEST(RecentProjectsTest, ReopeningMovesTheEntryToTheFront)
{
    RecentProjects recent;
    recent.recordOpened(url(package(1)), at(1));
    recent.recordOpened(url(package(2)), at(2));
    // Opening p1 again replaces its old entry: it moves ahead of p2 with the new instant at(3),
    // and the list still has two entries.
    recent.recordOpened(url(package(1)), at(3));
    EXPECT_EQ(recent.entries, (QList<RecentProjects::Entry> { { package(1), at(3) }, { package(2), at(2) } }));
    EXPECT_EQ(recent.reopenPath, package(1));

    recent.recordClosed();
    EXPECT_EQ(recent.reopenPath, std::nullopt);
    EXPECT_EQ(recent.entries.size(), 2);
}

TEST(RecentProjectsTest, KeepsTheTenMostRecent)
{
    RecentProjects recent;
    for (int number = 1; number <= 11; ++number)
        recent.recordOpened(url(package(number)), at(number));
    // The eleventh opening pushes out p1, the oldest. This is an ASSERT because first() and last()
    // below need a list that is not empty.
    ASSERT_EQ(recent.entries.size(), RecentProjects::storedLimit);
    EXPECT_EQ(recent.entries.first().path, package(11));
    EXPECT_EQ(recent.entries.last().path, package(2));
}

TEST(RecentProjectsTest, KeyRemovesDotsAndResolvesSymbolicLinks)
{
    const QuilletTest::TemporaryFolder folder;
    const QString real = folder.filePath(QStringLiteral("real/Study.qproj"));
    // The package must exist on disk, since canonicalFilePath returns an empty string for a path
    // that does not.
    ASSERT_TRUE(QDir().mkpath(real));
    const QString link = folder.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real")), link));
    // The temporary folder may itself lie behind a symbolic link, so the expected path is resolved
    // too.
    const QString canonical = QFileInfo(real).canonicalFilePath();

    RecentProjects recent;
    // Three spellings of one package follow: through the link, with dot segments and a trailing
    // slash, and with the dot written as %2E. They must collapse into one entry that carries the
    // last instant, at(3).
    recent.recordOpened(url(link + QStringLiteral("/Study.qproj")), at(1));
    recent.recordOpened(url(folder.filePath(QStringLiteral("real/./x/../Study.qproj/"))), at(2));
    recent.recordOpened(QUrl(QStringLiteral("file://") + link + QStringLiteral("/Study%2Eqproj")), at(3));
    EXPECT_EQ(recent.entries, (QList<RecentProjects::Entry> { { canonical, at(3) } }));
    // A package that is gone keeps its resolved parent.
    EXPECT_EQ(RecentProjects::key(url(link + QStringLiteral("/Gone.qproj"))),
              QFileInfo(folder.filePath(QStringLiteral("real"))).canonicalFilePath() + QStringLiteral("/Gone.qproj"));
}

TEST(RecentProjectsTest, RemovePruneAndRemoveAll)
{
    RecentProjects recent { { { package(1), at(1) }, { package(2), at(2) } }, package(3) };
    recent.remove(package(3)); // not an entry, but the reopen path
    EXPECT_EQ(recent.entries.size(), 2);
    EXPECT_EQ(recent.reopenPath, std::nullopt);

    // prune tests the entries in order and then the reopen path, so p1 is asked about twice: once
    // as an entry and once as the path to reopen.
    recent.reopenPath = package(1);
    QStringList tested;
    recent.prune([&](const QString &path) {
        tested.append(path);
        return path == package(1);
    });
    EXPECT_EQ(tested, (QStringList { package(1), package(2), package(1) }));
    EXPECT_EQ(recent.entries, (QList<RecentProjects::Entry> { { package(1), at(1) } }));
    EXPECT_EQ(recent.reopenPath, package(1));

    // When nothing passes, the reopen path goes as well, which leaves the same state as a new
    // object.
    recent.prune([](const QString &) { return false; });
    EXPECT_EQ(recent, RecentProjects());

    RecentProjects full { { { package(1), at(1) } }, package(1) };
    full.removeAll();
    EXPECT_EQ(full, RecentProjects());
}

TEST(RecentProjectsTest, VisibleSkipsMissingPackagesBeforeTheLimit)
{
    RecentProjects recent;
    // p1 is opened last and so stands in front, although its instant is the earliest. Order
    // follows the calls, not the instants.
    for (int number = 7; number >= 1; --number)
        recent.recordOpened(url(package(number)), at(number));
    // Seven entries minus the two rejected leave five. Cutting the list to five before testing
    // would leave only p1, p3 and p5. The stored entries are not touched.
    const auto shown = recent.visible([](const QString &path) { return path != package(2) && path != package(4); });
    QStringList paths;
    for (const auto &entry : shown)
        paths.append(entry.path);
    EXPECT_EQ(paths, (QStringList { package(1), package(3), package(5), package(6), package(7) }));
    EXPECT_EQ(recent.entries.size(), 7);
}

TEST(RecentProjectsTest, StoredFormUsesReferenceDateSeconds)
{
    // Instants are stored as seconds since 2001-01-01 00:00 UTC, so 10 s and 250 ms after it
    // becomes 10.25.
    const QDateTime opened(QDate(2001, 1, 1), QTime(0, 0, 10, 250), QTimeZone::utc());
    const RecentProjects recent { { { QStringLiteral("/home/ana/Study.qproj"), opened } },
                                  QStringLiteral("/home/ana/Study.qproj") };
    EXPECT_EQ(recent.toJson(),
              QByteArray(R"({"entries":[{"path":"\/home\/ana\/Study.qproj","openedAt":10.25}],)"
                         R"("reopenPath":"\/home\/ana\/Study.qproj"})"));
    EXPECT_EQ(RecentProjects::fromJson(recent.toJson()), recent);

    // Without a reopen path the key is left out instead of being written as null. Reading accepts
    // both forms, as the null input further down shows.
    RecentProjects closed = recent;
    closed.recordClosed();
    EXPECT_EQ(closed.toJson(), QByteArray(R"({"entries":[{"path":"\/home\/ana\/Study.qproj","openedAt":10.25}]})"));
    EXPECT_EQ(RecentProjects::fromJson(closed.toJson()), closed);

    // A real date round-trips through the fractional seconds to the millisecond.
    const RecentProjects recentDate { { { package(1), at(0, 987) } }, std::nullopt };
    EXPECT_EQ(RecentProjects::fromJson(recentDate.toJson()), recentDate);

    EXPECT_EQ(RecentProjects::fromJson(R"({"reopenPath":null,"entries":[]})"), RecentProjects());
    // In turn: no entries, an entry without openedAt, an instant given as text, and input that is
    // not JSON. Streaming bad into the check names the input that failed.
    for (const char *bad : { R"({})", R"({"entries":[{"path":"\/a"}]})",
                             R"({"entries":[{"path":"\/a","openedAt":"2024-01-01"}]})", R"(not json)" })
        EXPECT_THROW(RecentProjects::fromJson(bad), ModelDataError) << bad;
}

} // namespace
