#pragma once

#include "SqliteStatement.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

class SqliteConnection;

// A statement borrowed from the connection's cache: ready to bind when handed out, reset and returned to the
// cache when it goes out of scope, so that a hot statement is prepared once per connection.
class CachedStatement
{
public:
    CachedStatement(SqliteConnection &connection, QByteArray sql, std::unique_ptr<SqliteStatement> statement);
    ~CachedStatement();
    CachedStatement(CachedStatement &&) noexcept = default;
    CachedStatement &operator=(CachedStatement &&) = delete;
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;

    SqliteStatement &operator*() { return *m_statement; }
    SqliteStatement *operator->() { return m_statement.get(); }

private:
    SqliteConnection *m_connection;
    QByteArray m_sql;
    std::unique_ptr<SqliteStatement> m_statement;
};

// One open SQLite database file. Not thread-safe on its own: DatabaseQueue serialises every use of it.
class SqliteConnection
{
public:
    enum class OpenMode {
        CreateIfMissing = 1, // a file that does not exist yet is created empty
        ExistingOnly, // a missing file is an error
        ReadOnly, // an existing file, opened without ever writing to it
    };

    // How long a statement waits for another connection (another process on the same package) to finish its
    // transaction before it fails as busy.
    static constexpr int busyTimeoutMilliseconds = 5000;

    explicit SqliteConnection(const QString &path, OpenMode mode = OpenMode::CreateIfMissing);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs SQL text without arguments (schema statements, transaction control).
    void execute(const QByteArray &sql);
    // Prepares a statement used once.
    SqliteStatement prepare(const QByteArray &sql);
    // A statement kept prepared for the connection's lifetime; the same SQL may be borrowed again while an
    // earlier borrow is still running, in which case a second copy is prepared.
    CachedStatement cached(const QByteArray &sql);

    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    qint64 changes() const;
    // While set, a running statement asks `stop` every thousand steps and ends with SQLITE_INTERRUPT once it answers
    // true, rolling back what its transaction wrote; an empty function lets statements run to their end. For work the
    // researcher may give up half-way, such as bringing a large project up to date.
    void setInterruptCheck(std::function<bool()> stop);
    // While set, a running statement also ends with SQLITE_INTERRUPT once `request` is raised, at the same steps:
    // how the connection's queue stops a read that a write is waiting for. The interrupt check is asked first; a
    // statement it stops is no stop on request. `request` must outlive the connection or be unset before it goes.
    void setStopRequest(const std::atomic<bool> *request);
    // Whether a statement ended because the stop request was raised, since forgetStops().
    bool stoppedOnRequest() const { return m_stoppedOnRequest; }
    void forgetStops() { m_stoppedOnRequest = false; }
    QString path() const { return m_path; }

private:
    friend class CachedStatement;
    friend class ChangeRecorder;
    void giveBack(const QByteArray &sql, std::unique_ptr<SqliteStatement> statement);

    // Installs the progress check while the interrupt check or the stop request is set.
    void watchProgress();
    static int askInterruptCheck(void *connection);

    QString m_path;
    sqlite3 *m_handle = nullptr;
    std::function<bool()> m_interruptCheck;
    const std::atomic<bool> *m_stopRequest = nullptr;
    bool m_stoppedOnRequest = false;
    std::unordered_map<std::string, std::vector<std::unique_ptr<SqliteStatement>>> m_cache;
};
