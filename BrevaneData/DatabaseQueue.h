#pragma once

#include "ProjectReadOnlyError.h"
#include "SqliteConnection.h"
#include "SqliteError.h"
#include "SqliteTransaction.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

// The one serial connection of an open project. Every store call, from whichever thread, runs its whole
// transaction under the queue's lock, so transactions never overlap. The queue is not re-entrant: a store call
// made from inside another's transaction is a programming error and throws instead of deadlocking.
class DatabaseQueue
{
public:
    explicit DatabaseQueue(const QString &path,
                           SqliteConnection::OpenMode mode = SqliteConnection::OpenMode::CreateIfMissing);
    // Opens an existing database without ever writing to it: every write is refused with `readOnly`.
    DatabaseQueue(const QString &path, ProjectReadOnlyError readOnly);
    DatabaseQueue(const DatabaseQueue &) = delete;
    DatabaseQueue &operator=(const DatabaseQueue &) = delete;

    QString path() const { return m_connection.path(); }

    // Runs body(SqliteConnection &) in one read-only transaction and returns its result.
    template <typename Body>
    auto read(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        return inTransaction(SqliteTransaction::Kind::Read, std::forward<Body>(body));
    }

    // Runs body(SqliteConnection &) in one write transaction: committed when the body returns, rolled back
    // as a whole when it throws. A database that cannot be written refuses with ProjectReadOnlyError.
    template <typename Body>
    auto write(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        try {
            return inTransaction(SqliteTransaction::Kind::Write, std::forward<Body>(body));
        } catch (const SqliteError &error) {
            throwIfReadOnly(error);
            throw;
        }
    }

    // Runs body(SqliteConnection &) under the lock without a transaction; the body manages its own (the
    // migrator runs each migration in a transaction of its own).
    template <typename Body>
    auto inDatabase(Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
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

    template <typename Body>
    auto inTransaction(SqliteTransaction::Kind kind, Body &&body) -> std::invoke_result_t<Body, SqliteConnection &>
    {
        Guard guard(*this);
        SqliteTransaction transaction(m_connection, kind);
        if constexpr (std::is_void_v<std::invoke_result_t<Body, SqliteConnection &>>) {
            body(m_connection);
            transaction.commit();
        } else {
            auto result = body(m_connection);
            transaction.commit();
            return result;
        }
    }

    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner;
    SqliteConnection m_connection;
    std::optional<ProjectReadOnlyError> m_readOnly;
};
