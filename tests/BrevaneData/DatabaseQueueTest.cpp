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
#include <condition_variable>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// How many turns wait for the connection: the tests order their threads by it rather than by sleeping.
class DatabaseQueueProbe
{
public:
    static std::size_t waitingTurns(DatabaseQueue &queue)
    {
        const std::lock_guard lock(queue.m_turnMutex);
        return queue.m_waiting.size();
    }

    // True once `count` turns wait; false when they have not after seconds, so that a fault fails the test
    // instead of hanging it.
    static bool awaitWaitingTurns(DatabaseQueue &queue, std::size_t count)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitingTurns(queue) < count) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
};

namespace {

// The runs of a read's body, counted as each begins, for other threads to wait on.
class RunCounter
{
public:
    int begin()
    {
        const std::lock_guard lock(m_mutex);
        ++m_runs;
        m_changed.notify_all();
        return m_runs;
    }
    // The read has returned or thrown: no run begins any more.
    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    // Returns once `run` runs have begun, or the read has ended.
    void awaitBegun(int run)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_runs >= run || m_ended; });
    }
    int count()
    {
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_runs = 0;
    bool m_ended = false;
};

// Which thread a write comes from: the test's own, named as the window's, or one of its own, a worker.
enum class Writer {
    window = 1,
    worker,
};

const char *nameOf(Writer writer)
{
    return writer == Writer::window ? "the window" : "a worker";
}

// What a write finds of a read that asked for the connection before it.
enum class FirstWriteFinds {
    theReadRunning = 1,
    theReadWaiting,
};

class DatabaseQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test's own thread writes as the window does.
        DatabaseQueue::setWindowThread(std::this_thread::get_id());
        // Commits are not synced: the tests are about serialisation and rollback, not the disk's durability.
        m_queue.inDatabase([](SqliteConnection &db) { db.execute("PRAGMA synchronous = OFF"); });
        m_queue.write([](SqliteConnection &db) { db.execute("CREATE TABLE item (value INTEGER NOT NULL)"); });
    }
    void TearDown() override { DatabaseQueue::setWindowThread(std::thread::id()); }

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

    void writeARow()
    {
        m_queue.write([](SqliteConnection &db) { db.execute("INSERT INTO item VALUES (1)"); });
    }

    void writeARowFrom(Writer writer)
    {
        if (writer == Writer::window)
            return writeARow();
        std::thread worker([this] { writeARow(); });
        worker.join();
    }

    struct ReadOutcome
    {
        // What the run that ended counted, as it began and as it ended.
        std::pair<qint64, qint64> counts;
        int runs = 0;
    };

    // A long read on a thread of its own, during which `first` and then `second` write a row. The first finds the
    // read running, and stops it, or waiting for its turn, and goes before it; the second comes while the read runs.
    // A run that a write comes during reads on until the write waits, then runs one statement more, the one the write
    // stops if the read gives way to it. A read keeps its place against workers from the first time it gives way to
    // one (the limit is nothing), so that no second has to pass.
    ReadOutcome twoWritesDuringALongRead(Writer first, Writer second, FirstWriteFinds finds)
    {
        m_queue.setReadGivesWayFor(std::chrono::milliseconds(0));
        const int secondWritesRun = finds == FirstWriteFinds::theReadRunning ? 2 : 1;
        RunCounter runs;
        ReadOutcome outcome;
        std::binary_semaphore held { 0 };
        std::thread holder;
        if (finds == FirstWriteFinds::theReadWaiting) {
            // A worker's write of nothing holds the connection until the read and then the first write wait behind it.
            holder = std::thread([&] {
                m_queue.write([&](SqliteConnection &) {
                    held.release();
                    EXPECT_TRUE(DatabaseQueueProbe::awaitWaitingTurns(m_queue, 2));
                });
            });
            held.acquire();
        }
        std::thread reader([&] {
            outcome.counts = m_queue.read([&](SqliteConnection &db) {
                const int run = runs.begin();
                const qint64 before = countIn(db);
                if (run <= secondWritesRun) {
                    keepReading(db, [&] { return DatabaseQueueProbe::waitingTurns(m_queue) > 0; });
                    runSteps(db);
                }
                return std::pair(before, countIn(db));
            });
            runs.end();
        });
        if (finds == FirstWriteFinds::theReadWaiting)
            EXPECT_TRUE(DatabaseQueueProbe::awaitWaitingTurns(m_queue, 1));
        else
            runs.awaitBegun(1);
        writeARowFrom(first);
        if (holder.joinable())
            holder.join();
        runs.awaitBegun(secondWritesRun);
        writeARowFrom(second);
        reader.join();
        outcome.runs = runs.count();
        return outcome;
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

// The window's write waits for no run of a read, whatever writes the read gave way to before: it stops the read
// that has come to keep its place against workers, and the read runs again after it. Stopping or passing a read, the
// window uses up none of the read's giving way to workers: a worker's write after it still stops the read.
TEST_F(DatabaseQueueTest, theWindowsWritesStopEveryReadAndUseUpNoneOfItsGivingWayToWorkers)
{
    const struct
    {
        Writer first;
        Writer second;
        FirstWriteFinds finds;
    } rows[] = {
        { Writer::worker, Writer::window, FirstWriteFinds::theReadRunning },
        { Writer::worker, Writer::window, FirstWriteFinds::theReadWaiting },
        { Writer::window, Writer::worker, FirstWriteFinds::theReadRunning },
        { Writer::window, Writer::worker, FirstWriteFinds::theReadWaiting },
        { Writer::window, Writer::window, FirstWriteFinds::theReadRunning },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("first ") + nameOf(row.first) + ", finding the read "
                     + (row.finds == FirstWriteFinds::theReadRunning ? "running" : "waiting") + "; then "
                     + nameOf(row.second));
        const qint64 before = count();
        const ReadOutcome outcome = twoWritesDuringALongRead(row.first, row.second, row.finds);
        // The second write stopped the read too: the run after it saw both rows.
        EXPECT_EQ(outcome.runs, row.finds == FirstWriteFinds::theReadRunning ? 3 : 2);
        EXPECT_EQ(outcome.counts, (std::pair(before + 2, before + 2)));
    }
}

// What keeps a read from running forever under workers' writes: once it has given way to them for its limit, a
// worker's write waits for its run.
TEST_F(DatabaseQueueTest, aWorkersWriteWaitsForAReadThatHasGivenWayToWorkersForItsLimit)
{
    const qint64 before = count();
    const ReadOutcome outcome
        = twoWritesDuringALongRead(Writer::worker, Writer::worker, FirstWriteFinds::theReadRunning);
    EXPECT_EQ(outcome.runs, 2);
    EXPECT_EQ(outcome.counts, (std::pair(before + 1, before + 1)));
    EXPECT_EQ(count(), before + 2);
}

// A read that keeps its place against workers and waits for the connection with the window's write behind it: the
// write goes first all the same.
TEST_F(DatabaseQueueTest, theWindowsWriteGoesBeforeAWaitingReadThatKeepsItsPlace)
{
    m_queue.setReadGivesWayFor(std::chrono::milliseconds(0));
    const qint64 before = count();
    RunCounter runs;
    std::pair<qint64, qint64> counts;
    std::thread reader([&] {
        counts = m_queue.read([&](SqliteConnection &db) {
            const int run = runs.begin();
            const qint64 first = countIn(db);
            if (run == 1)
                keepReading(db, [] { return false; });
            return std::pair(first, countIn(db));
        });
        runs.end();
    });
    runs.awaitBegun(1);
    std::binary_semaphore held { 0 };
    bool windowWaited = false;
    // The worker's write stops the read, which then waits, keeping its place; the write holds the connection until
    // the window's write waits too.
    std::thread worker([&] {
        m_queue.write([&](SqliteConnection &db) {
            held.release();
            windowWaited = DatabaseQueueProbe::awaitWaitingTurns(m_queue, 2);
            db.execute("INSERT INTO item VALUES (1)");
        });
    });
    held.acquire();
    writeARow();
    worker.join();
    reader.join();

    EXPECT_TRUE(windowWaited);
    EXPECT_EQ(runs.count(), 2);
    // The read's second run came after both writes.
    EXPECT_EQ(counts, (std::pair(before + 2, before + 2)));
}

// Where a read is when its caller stops wanting it.
enum class Unwanted {
    whileItRuns = 1,
    whileItWaitsToBegin,
    whileItWaitsToRunAgain,
};

// A read whose caller no longer wants it (a screen asked for a newer one) gives its time on the connection back: it is
// stopped where it runs, never begins or begins again once it waits, and throws the connection's interruption. The
// write it waited behind runs a long statement after that, untouched by the read's cancellation.
TEST_F(DatabaseQueueTest, aReadNoLongerWantedIsDroppedWhereverItIs)
{
    for (const auto &[unwanted, runsBegun] :
         { std::pair { Unwanted::whileItRuns, 1 }, std::pair { Unwanted::whileItWaitsToBegin, 0 },
           std::pair { Unwanted::whileItWaitsToRunAgain, 1 } }) {
        SCOPED_TRACE(int(unwanted));
        const qint64 before = count();
        CancellationToken cancellation;
        RunCounter runs;
        bool readToItsEnd = false;
        int readFailure = SQLITE_OK;
        int writeFailure = SQLITE_OK;
        std::binary_semaphore held { 0 };
        // A worker's write that holds the connection until the read's caller has stopped wanting it.
        std::thread worker;
        const auto holdTheConnection = [&] {
            worker = std::thread([&] {
                try {
                    m_queue.write([&](SqliteConnection &db) {
                        held.release();
                        while (!cancellation.isCancelled())
                            std::this_thread::yield();
                        runSteps(db);
                        db.execute("INSERT INTO item VALUES (1)");
                    });
                } catch (const SqliteError &error) {
                    writeFailure = error.resultCode();
                }
            });
            held.acquire();
        };
        if (unwanted == Unwanted::whileItWaitsToBegin)
            holdTheConnection();
        std::thread reader([&] {
            const DatabaseQueue::CancellableReads cancellable(cancellation);
            try {
                m_queue.read([&](SqliteConnection &db) {
                    runs.begin();
                    keepReading(db, [] { return false; });
                    readToItsEnd = true;
                });
            } catch (const SqliteError &error) {
                readFailure = error.resultCode();
            }
            runs.end();
        });
        if (unwanted == Unwanted::whileItRuns) {
            runs.awaitBegun(1);
        } else if (unwanted == Unwanted::whileItWaitsToBegin) {
            EXPECT_TRUE(DatabaseQueueProbe::awaitWaitingTurns(m_queue, 1));
        } else {
            // The write stops the read's run, and holds the connection with the read waiting behind it.
            runs.awaitBegun(1);
            holdTheConnection();
        }
        cancellation.cancel();
        reader.join();
        if (worker.joinable())
            worker.join();

        EXPECT_FALSE(readToItsEnd);
        EXPECT_EQ(readFailure, SQLITE_INTERRUPT);
        EXPECT_EQ(runs.count(), runsBegun);
        EXPECT_EQ(writeFailure, SQLITE_OK);
        EXPECT_EQ(count(), before + (unwanted == Unwanted::whileItRuns ? 0 : 1));
    }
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
