#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SqliteError.h>

#include <support/TemporaryFolder.h>

#include <QFile>

#include <gmock/gmock.h>

#include <thread>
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
        return m_queue.read([](SqliteConnection &db) {
            SqliteStatement select = db.prepare("SELECT count(*) FROM item");
            select.step();
            return select.integer(0);
        });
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

TEST(SqliteConnectionTest, openingAMissingFileWithoutCreateFailsAndCreatesNothing)
{
    QuilletTest::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("missing.sqlite"));
    EXPECT_THROW(SqliteConnection(path, SqliteConnection::OpenMode::ExistingOnly), SqliteError);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
