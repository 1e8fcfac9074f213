#pragma once

#include "ChangeSet.h"
#include "ProjectReadOnlyError.h"
#include "SqliteConnection.h"
#include "SqliteError.h"
#include "SqliteTransaction.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

// The one serial connection of an open project. Every store call, from whichever thread, runs its whole
// transaction under the queue's lock, so transactions never overlap. The queue is not re-entrant: a store call
// made from inside another's transaction is a programming error and throws instead of deadlocking.
class ChangeRecorder;

class DatabaseQueue
{
public:
    // Told what each committed write changed, on the thread that wrote, once the queue's lock is released.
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
    // removeChangeListener. Neither takes the queue's lock once changes are recorded, so a listener comes and goes
    // without waiting for a transaction under way.
    void setChangeListener(ChangeListener listener, const void *owner);
    // Stops the reports, unless another owner's listener has taken the place of `owner`'s meanwhile.
    void removeChangeListener(const void *owner);

    QString path() const { return m_connection.path(); }
    // Set when the queue was opened without ever writing: why the project cannot be changed.
    const std::optional<ProjectReadOnlyError> &readOnly() const { return m_readOnly; }

    // Called as each read transaction of any open project begins, on the thread that reads; nullptr stops it.
    // Lets a check catch reads on a thread that must not make them, such as the window's.
    using ReadObserver = void (*)();
    static void setReadObserver(ReadObserver observer) { s_readObserver.store(observer); }

    // Runs body(SqliteConnection &) in one read-only transaction and returns its result.
    template<typename Body> auto read(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        if (const ReadObserver observer = s_readObserver.load(std::memory_order_relaxed))
            observer();
        return inTransaction(SqliteTransaction::Kind::Read, std::forward<Body>(body));
    }

    // Runs body(SqliteConnection &) in one write transaction: committed when the body returns, rolled back
    // as a whole when it throws. A database that cannot be written refuses with ProjectReadOnlyError.
    template<typename Body> auto write(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        ChangeReport report(*this);
        try {
            return inTransaction(SqliteTransaction::Kind::Write, std::forward<Body>(body), &report);
        } catch (const SqliteError &error) {
            throwIfReadOnly(error);
            throw;
        }
    }

    // Runs body(SqliteConnection &) under the lock without a transaction; the body manages its own (the
    // migrator runs each migration in a transaction of its own).
    template<typename Body> auto inDatabase(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        try {
            Guard guard(*this);
            return body(m_connection);
        } catch (const SqliteError &error) {
            throwIfReadOnly(error);
            throw;
        }
    }

private:
    // SQLite's read-only refusal, in the words a researcher can act on.
    void throwIfReadOnly(const SqliteError &error) const;

    class Guard
    {
    public:
        explicit Guard(DatabaseQueue &queue);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        DatabaseQueue &m_queue;
    };

    // Gathers a write's changes before it commits and hands them to the listener once the lock is released;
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

        // Under the lock, as the transaction begins: rows an earlier failed write recorded never happened.
        void begin();
        // Under the lock, inside the transaction, just before it commits.
        void take();
        // Under the lock, once the transaction has committed.
        void committed() { m_committed = true; }

    private:
        DatabaseQueue &m_queue;
        ChangeSet m_changes;
        ChangeListener m_listener;
        bool m_committed = false;
    };

    template<typename Body>
    auto inTransaction(SqliteTransaction::Kind kind, Body &&body, ChangeReport *report = nullptr)
        -> std::invoke_result_t<Body, SqliteConnection &>
    {
        Guard guard(*this);
        if (report)
            report->begin();
        SqliteTransaction transaction(m_connection, kind);
        if constexpr (std::is_void_v<std::invoke_result_t<Body, SqliteConnection &>>) {
            body(m_connection);
            if (report)
                report->take();
            transaction.commit();
            if (report)
                report->committed();
        } else {
            auto result = body(m_connection);
            if (report)
                report->take();
            transaction.commit();
            if (report)
                report->committed();
            return result;
        }
    }

    static inline std::atomic<ReadObserver> s_readObserver { nullptr };

    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner;
    SqliteConnection m_connection;
    // Made once, under the lock; it lives as long as the connection.
    std::unique_ptr<ChangeRecorder> m_recorder;
    std::atomic<bool> m_isRecording = false;
    // The listener changes under its own lock, which a transaction holds only to copy it.
    std::mutex m_listenerMutex;
    ChangeListener m_listener;
    const void *m_listenerOwner = nullptr;
    std::optional<ProjectReadOnlyError> m_readOnly;
};
