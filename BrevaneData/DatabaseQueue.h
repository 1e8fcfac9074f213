#pragma once

#include "ChangeSet.h"
#include "ProjectReadOnlyError.h"
#include "SqliteConnection.h"
#include "SqliteError.h"
#include "SqliteTransaction.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// The one serial connection of an open project. Every store call, from whichever thread, runs its whole
// transaction in its turn, so transactions never overlap. The queue is not re-entrant: a store call made from inside
// another's transaction is a programming error and throws instead of deadlocking.
//
// Writes come first. The window writes on its own thread while reads of a large study run for seconds on workers,
// so a write from the window waits for no read's run: asked for while a read holds the connection, it stops the read
// at its next safe point (a statement's progress check), takes the connection before any read, and the read runs
// again after it, whole, so that it never mixes rows from before and after the write. A worker's write goes first
// the same way, but a read gives way to workers' writes, stopped or passed while it waits, only for
// `readGivesWayFor` from the first time it does; from then on it keeps its place before them and runs to its end, so
// that a read ends however densely workers write. The window's writes start no such clock and pass a read whatever
// it has given way before: they are the researcher's own, a few a second at most, and a read they keep stopping
// ends once they pause. A read whose caller has stopped wanting it (CancellableReads) is dropped at its next safe
// point rather than run on or run again, so that a screen that re-reads after each of a run of edits leaves no stale
// read for the newer one to wait behind. Turns are handed over in that order, never raced for: a thread that asks
// later never takes the connection from one that was promised it.
class CancellationToken;
class ChangeRecorder;

class DatabaseQueue
{
public:
    // Told what each committed write changed, on the thread that wrote, once its turn on the connection has ended.
    using ChangeListener = std::function<void(const ChangeSet &changes)>;

    explicit DatabaseQueue(const QString &path,
                           SqliteConnection::OpenMode mode = SqliteConnection::OpenMode::CreateIfMissing);
    ~DatabaseQueue();
    // Opens an existing database without ever writing to it: every write is refused with `readOnly`.
    DatabaseQueue(const QString &path, ProjectReadOnlyError readOnly);
    DatabaseQueue(const DatabaseQueue &) = delete;
    DatabaseQueue &operator=(const DatabaseQueue &) = delete;

    // Starts gathering what each write transaction changes (the watcher looks up the tables' columns first, a
    // read of the schema, so call it where the connection was opened: never on the window's thread). Call once
    // the schema is up to date; a second call changes nothing.
    void recordChanges();
    // From now on every write transaction that changes a row reports its ChangeSet to `listener`, in place of
    // any listener before; changes are recorded first when they are not yet. `owner` only names the listener for
    // removeChangeListener. Neither waits for a turn on the connection once changes are recorded, so a listener comes
    // and goes without waiting for a transaction under way.
    void setChangeListener(ChangeListener listener, const void *owner);
    // Stops the reports, unless another owner's listener has taken the place of `owner`'s meanwhile.
    void removeChangeListener(const void *owner);

    // How long a read keeps giving way to workers' writes, from the first time it does; after it, they wait for the
    // read. The window's writes never do.
    static constexpr std::chrono::milliseconds readGivesWayFor { 1000 };
    // Another limit than readGivesWayFor for this queue's reads, so that a test need not wait a second for a read to
    // keep its place.
    void setReadGivesWayFor(std::chrono::milliseconds limit);

    // Names the thread the researcher's own writes come from, the window's: its writes never wait for a read's run.
    // Every other thread writes as a worker. None until the application names it; std::thread::id() names none.
    static void setWindowThread(std::thread::id thread) { s_windowThread.store(thread); }

    // While it lives, the reads this thread makes are for a caller that may stop wanting them, as a screen does once
    // it asks for a newer read: from the moment `cancellation` is cancelled, a read that runs is stopped at its next
    // safe point and not run again, and one that has not begun never begins. Such a read throws SqliteError
    // (SQLITE_INTERRUPT). `cancellation` must outlive the scope; scopes nest, the innermost counts.
    class [[nodiscard]] CancellableReads
    {
    public:
        explicit CancellableReads(const CancellationToken &cancellation);
        ~CancellableReads();
        CancellableReads(const CancellableReads &) = delete;
        CancellableReads &operator=(const CancellableReads &) = delete;

    private:
        const CancellationToken *m_previous;
    };

    QString path() const { return m_connection.path(); }
    // Set when the queue was opened without ever writing: why the project cannot be changed.
    const std::optional<ProjectReadOnlyError> &readOnly() const { return m_readOnly; }

    // Called as each read transaction of any open project begins, on the thread that reads; nullptr stops it.
    // Lets a check catch reads on a thread that must not make them, such as the window's.
    using ReadObserver = void (*)();
    static void setReadObserver(ReadObserver observer) { s_readObserver.store(observer); }

    // Runs body(SqliteConnection &) in one read-only transaction and returns its result. A write waiting for the
    // connection may stop the body part-way; it is then called again from the start once the write is in, so it must
    // keep what it gathers inside itself and change nothing outside the store. Within CancellableReads, a read no
    // longer wanted throws SqliteError (SQLITE_INTERRUPT) instead.
    template<typename Body> auto read(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        if (const ReadObserver observer = s_readObserver.load(std::memory_order_relaxed))
            observer();
        Turn turn(*this, Turn::Kind::read);
        for (;; turn.giveWay()) {
            turn.dropIfUnwanted();
            try {
                SqliteTransaction transaction(m_connection, SqliteTransaction::Kind::Read);
                if constexpr (std::is_void_v<std::invoke_result_t<Body, SqliteConnection &>>) {
                    body(m_connection);
                    if (turn.ranWhole()) {
                        transaction.commit();
                        return;
                    }
                } else {
                    auto result = body(m_connection);
                    // A body that caught the stop and went on has half a read: it is run again like any other.
                    if (turn.ranWhole()) {
                        transaction.commit();
                        return result;
                    }
                }
            } catch (...) {
                // Whatever a stopped statement made the body throw, the read is not failing: it runs again.
                if (!turn.wasStopped())
                    throw;
            }
        }
    }

    // Runs body(SqliteConnection &) in one write transaction: committed when the body returns, rolled back
    // as a whole when it throws. A database that cannot be written refuses with ProjectReadOnlyError.
    template<typename Body> auto write(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        ChangeReport report(*this);
        try {
            return inWriteTransaction(std::forward<Body>(body), report);
        } catch (const SqliteError &error) {
            throwIfReadOnly(error);
            throw;
        }
    }

    // Runs body(SqliteConnection &) in a turn of its own, never stopped, without a transaction; the body manages its
    // own (the migrator runs each migration in a transaction of its own).
    template<typename Body> auto inDatabase(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        try {
            Turn turn(*this, Turn::Kind::write);
            return body(m_connection);
        } catch (const SqliteError &error) {
            throwIfReadOnly(error);
            throw;
        }
    }

private:
    // A test's look at the turns that wait, to order its threads without sleeping.
    friend class DatabaseQueueProbe;

    // SQLite's read-only refusal, in the words a researcher can act on.
    void throwIfReadOnly(const SqliteError &error) const;

    using Clock = std::chrono::steady_clock;

    // One caller's turn on the connection: made when the caller asks, it waits until the connection is handed to it
    // and holds it until it goes. A write or inDatabase never gives way; a read may have to (see the class).
    class Turn
    {
    public:
        enum class Kind {
            read = 1,
            write, // a write transaction, or inDatabase: whatever may write
        };

        // Throws std::logic_error when this thread already holds the connection.
        Turn(DatabaseQueue &queue, Kind kind);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

        // Whether a write waiting for the connection stopped a statement of this read since the turn began.
        bool wasStopped() const;
        // The read's body returned neither stopped for a write nor unwanted: its result stands.
        bool ranWhole() const { return !wasStopped() && !isUnwanted(); }
        // Throws SqliteError (SQLITE_INTERRUPT) when the read's caller no longer wants it.
        void dropIfUnwanted() const;
        // Hands the connection to the writes that wait and waits for it again, for a read that did not run whole;
        // throws instead when the read is no longer wanted.
        void giveWay();

    private:
        friend class DatabaseQueue;

        bool isUnwanted() const;
        bool holdsItsPlace(Clock::time_point now) const;
        void waitForTheConnection(std::unique_lock<std::mutex> &lock);
        // Under m_turnMutex: lets the connection go, to the turn that goes next.
        void letGo(Clock::time_point now);

        DatabaseQueue &m_queue;
        Kind m_kind;
        // A write made on the window's thread: it stops a read that holds the connection and goes before every read.
        bool m_fromWindow;
        // For a read within CancellableReads: its caller stops wanting it once this is cancelled.
        const CancellationToken *m_cancellation;
        // The order of asking: a later turn never goes first, except a write before a read.
        std::uint64_t m_ticket = 0;
        // When this read first gave way to a worker's write.
        std::optional<Clock::time_point> m_gaveWaySince;
    };

    // Gathers a write's changes before it commits and hands them to the listener once the write's turn has ended;
    // a write that throws reports nothing.
    class ChangeReport
    {
    public:
        explicit ChangeReport(DatabaseQueue &queue)
            : m_queue(queue)
        { }
        ~ChangeReport();
        ChangeReport(const ChangeReport &) = delete;
        ChangeReport &operator=(const ChangeReport &) = delete;

        // In the write's turn, as the transaction begins: rows an earlier failed write recorded never happened.
        void begin();
        // In the write's turn, inside the transaction, just before it commits.
        void take();
        // In the write's turn, once the transaction has committed.
        void committed() { m_committed = true; }

    private:
        DatabaseQueue &m_queue;
        ChangeSet m_changes;
        ChangeListener m_listener;
        bool m_committed = false;
    };

    template<typename Body>
    auto inWriteTransaction(Body &&body, ChangeReport &report) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        Turn turn(*this, Turn::Kind::write);
        report.begin();
        SqliteTransaction transaction(m_connection, SqliteTransaction::Kind::Write);
        if constexpr (std::is_void_v<std::invoke_result_t<Body, SqliteConnection &>>) {
            body(m_connection);
            report.take();
            transaction.commit();
            report.committed();
        } else {
            auto result = body(m_connection);
            report.take();
            transaction.commit();
            report.committed();
            return result;
        }
    }

    // Under m_turnMutex, with no turn holding the connection: hands it to the turn that goes next, if one waits.
    void handOver(Clock::time_point now);
    // Under m_turnMutex: the holder lets the connection go, to the turn that goes next.
    void release(Clock::time_point now);
    void enqueue(Turn *turn);

    static inline std::atomic<ReadObserver> s_readObserver { nullptr };
    static inline std::atomic<std::thread::id> s_windowThread {};

    // Who holds the connection and who waits for it. Every change to them is made under the mutex by the thread
    // that makes it, and whoever lets the connection go picks the next holder there and then.
    std::mutex m_turnMutex;
    std::condition_variable m_turnHandedOver;
    // By ticket.
    std::vector<Turn *> m_waiting;
    Turn *m_holder = nullptr;
    // The holder is a read that still gives way to workers' writes.
    bool m_holderGivesWay = false;
    std::uint64_t m_nextTicket = 0;
    std::chrono::milliseconds m_readGivesWayFor = readGivesWayFor;
    // Raised while a write waits that the read holding the connection gives way to (any write of the window's, a
    // worker's while the read still gives way): the connection's progress check then stops the read's statement.
    // Lowered as the connection changes hands, so a write never sees it.
    std::atomic<bool> m_stopRead = false;
    std::atomic<std::thread::id> m_owner;
    SqliteConnection m_connection;
    // Made once, in a turn; it lives as long as the connection.
    std::unique_ptr<ChangeRecorder> m_recorder;
    std::atomic<bool> m_isRecording = false;
    // The listener changes under its own lock, which a transaction holds only to copy it.
    std::mutex m_listenerMutex;
    ChangeListener m_listener;
    const void *m_listenerOwner = nullptr;
    std::optional<ProjectReadOnlyError> m_readOnly;
};
