#include <BrevaneData/DatabaseMigrator.h>
#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SqliteError.h>

#include <BrevaneModel/CancellationToken.h>

#include <support/TemporaryFolder.h>

#include <QFile>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class DatabaseQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Commits are not synced: the tests are about serialisation and rollback, not the disk's durability.
        m_queue.inDatabase([](SqliteConnection &db) { db.execute("PRAGMA synchronous = OFF"); });
        m_queue.write([](SqliteConnection &db) { db.execute("CREATE TABLE item (value INTEGER NOT NULL)"); });
    }

    qint64 count()
    {
        return m_queue.read([](SqliteConnection &db) { return countIn(db); });
    }

    static qint64 countIn(SqliteConnection &db)
    {
        CachedStatement select = db.cached("SELECT count(*) FROM item");
        select->step();
        return select->integer(0);
    }

    // Keeps the connection busy with statements of many steps each, as a long read of a large study does, until
    // `done` answers true or a few seconds have passed (which is how long a write waits for it if reads never give
    // way).
    static void keepReading(SqliteConnection &db, const std::function<bool()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            runSteps(db);
    }

    // One statement of some twenty thousand steps of SQLite's machine.
    static void runSteps(SqliteConnection &db)
    {
        CachedStatement steps = db.cached(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT count(*) FROM n");
        steps->step();
    }

    // A read that counts the rows twice, with a long stretch of work between; a write of one row is asked for
    // from this thread once the read has begun. Gives the two counts and what was done first: "wrote" (the write
    // returned) and "read" (the read returned).
    std::pair<std::pair<qint64, qint64>, std::vector<std::string>> writeDuringALongRead()
    {
        std::mutex orderMutex;
        std::vector<std::string> order;
        const auto done = [&](const char *what) {
            const std::lock_guard lock(orderMutex);
            order.emplace_back(what);
        };
        std::atomic<bool> begun = false;
        std::atomic<bool> written = false;
        std::pair<qint64, qint64> counts;
        std::thread reader([&] {
            counts = m_queue.read([&](SqliteConnection &db) {
                const qint64 before = countIn(db);
                begun = true;
                begun.notify_all();
                keepReading(db, [&] { return written.load(); });
                return std::pair(before, countIn(db));
            });
            done("read");
        });
        begun.wait(false);
        m_queue.write([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1)"); });
        done("wrote");
        written = true;
        reader.join();
        return { counts, order };
    }

    QuilletTest::TemporaryFolder m_folder;
    DatabaseQueue m_queue { m_folder.filePath(QStringLiteral("queue.sqlite")) };
};

TEST_F(DatabaseQueueTest, aWriteThatThrowsLeavesNothingBehind)
{
    EXPECT_THROW(m_queue.write([](SqliteConnection &db) {
        db.execute("INSERT INTO item VALUES (1)");
        db.execute("INSERT INTO item VALUES (NULL)");
    }),
                 SqliteError);
    EXPECT_EQ(count(), 0);

    EXPECT_THROW(m_queue.write([](SqliteConnection &db) {
        db.execute("INSERT INTO item VALUES (1)");
        throw std::runtime_error("a later step failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(count(), 0);
}

TEST_F(DatabaseQueueTest, aReadCannotWrite)
{
    EXPECT_THROW(m_queue.read([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1)"); }), SqliteError);
    m_queue.write([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1)"); });
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseQueueTest, aStoreCallInsideAnotherTransactionIsRefusedRatherThanDeadlocking)
{
    EXPECT_THROW(m_queue.write([&](SqliteConnection &) { m_queue.read([](SqliteConnection &) {}); }), std::logic_error);
    m_queue.write([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1)"); });
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseQueueTest, writesFromSeveralThreadsAreSerialised)
{
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([this] {
            for (int row = 0; row < 50; ++row) {
                m_queue.write([](SqliteConnection &db) {
                    CachedStatement insert = db.cached("INSERT INTO item VALUES (?)");
                    insert->bind(1, 7);
                    insert->execute();
                });
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(count(), 200);
}

TEST_F(DatabaseQueueTest, aCachedStatementBorrowedTwiceAtOnceKeepsBothRunsApart)
{
    m_queue.write([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1), (2), (3)"); });
    const qint64 pairs = m_queue.read([](SqliteConnection &db) {
        qint64 found = 0;
        CachedStatement outer = db.cached("SELECT value FROM item");
        while (outer->step()) {
            CachedStatement inner = db.cached("SELECT value FROM item");
            while (inner->step())
                ++found;
        }
        return found;
    });
    EXPECT_EQ(pairs, 9);
}

// The window writes while a worker reads for seconds: the write stops the read, goes in at once, and the read runs
// again after it, whole, so that both of its counts see the row.
TEST_F(DatabaseQueueTest, aWriteAskedForDuringALongReadGoesInFirstAndTheReadRunsAgainWhole)
{
    const auto [counts, order] = writeDuringALongRead();
    EXPECT_THAT(order, testing::ElementsAre("wrote", "read"));
    EXPECT_EQ(counts, (std::pair<qint64, qint64>(1, 1)));
    EXPECT_EQ(count(), 1);
}

// Writes that come back to back, more densely than the read could ever fit between them, stop it again and again;
// it still ends, whole, while they keep coming.
TEST_F(DatabaseQueueTest, aReadThatWritesKeepStoppingStillEndsWhole)
{
    std::atomic<bool> begun = false;
    std::atomic<bool> readReturned = false;
    std::atomic<bool> writerGaveUp = false;
    std::thread writer([&] {
        begun.wait(false);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!readReturned) {
            if (std::chrono::steady_clock::now() > giveUp) {
                writerGaveUp = true;
                return;
            }
            m_queue.write([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1)"); });
        }
    });
    const std::pair<qint64, qint64> counts = m_queue.read([&](SqliteConnection &db) {
        const qint64 before = countIn(db);
        begun = true;
        begun.notify_all();
        for (int statement = 0; statement < 50; ++statement)
            runSteps(db);
        return std::pair(before, countIn(db));
    });
    readReturned = true;
    writer.join();

    EXPECT_FALSE(writerGaveUp);
    EXPECT_EQ(counts.first, counts.second);
    // Writes went in while the read was under way, and the run that ended saw them.
    EXPECT_GE(counts.first, 2);
}

// Giving an open up stops the migration under way through the connection's interrupt check; that check and the
// stopping of reads for writes live side by side, and neither ends the other.
TEST_F(DatabaseQueueTest, givingAnOpenUpStillStopsAMigrationAndWritesStillStopReadsAfterIt)
{
    CancellationToken givenUp;
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("long"), [&](SqliteConnection &db) {
        givenUp.cancel();
        db.execute("CREATE TABLE long AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < 20000000) SELECT i FROM n");
    });
    try {
        migrator.migrate(m_queue, &givenUp);
        ADD_FAILURE() << "the migration was not stopped";
    } catch (const SqliteError &error) {
        EXPECT_EQ(error.resultCode(), SQLITE_INTERRUPT);
    }
    EXPECT_TRUE(migrator.appliedIdentifiers(m_queue).isEmpty());

    const auto [counts, order] = writeDuringALongRead();
    EXPECT_THAT(order, testing::ElementsAre("wrote", "read"));
    EXPECT_EQ(counts, (std::pair<qint64, qint64>(1, 1)));
}

TEST(SqliteConnectionTest, openingAMissingFileWithoutCreateFailsAndCreatesNothing)
{
    QuilletTest::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("missing.sqlite"));
    EXPECT_THROW(SqliteConnection(path, SqliteConnection::OpenMode::ExistingOnly), SqliteError);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
