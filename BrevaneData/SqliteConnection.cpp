/*
 * Opens a SQLite database, lends out prepared statements and lets a running statement be stopped
 * part-way. cached() takes an idle statement from m_cache or prepares one, and the CachedStatement
 * around it brings it back through giveBack() when destroyed. The two stop sources share one
 * SQLite progress callback, which watchProgress() installs or removes whenever either is set.
 * Failures in opening and in execute() surface as SqliteError.
 */
#include "SqliteConnection.h"

#include "SqliteError.h"

#include <sqlite3.h>

CachedStatement::CachedStatement(SqliteConnection &connection, QByteArray sql,
                                 std::unique_ptr<SqliteStatement> statement)
    : m_connection(&connection)
    , m_sql(std::move(sql))
    , m_statement(std::move(statement))
{ }

CachedStatement::~CachedStatement()
{
    // Moving from a CachedStatement leaves this pointer null, so the statement is given back once,
    // by its last holder. The connection is held by plain pointer and has to outlive the borrow.
    if (m_statement)
        m_connection->giveBack(m_sql, std::move(m_statement));
}

SqliteConnection::SqliteConnection(const QString &path, OpenMode mode)
    : m_path(path)
{
    int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &m_handle, flags, nullptr);
    // SQLite usually provides a handle even for a failed open, and the details are read from it
    // before it is closed. A constructor that throws gets no destructor call, so the handle is
    // closed here.
    if (result != SQLITE_OK) {
        const QString message
            = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString::fromUtf8(sqlite3_errstr(result));
        const int extended = m_handle ? sqlite3_extended_errcode(m_handle) : result;
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw SqliteError(result, extended, message);
    }
    // From here on result codes can be extended ones: a unique violation arrives as 2067, and
    // SqliteError keeps 2067 & 0xff = 19, SQLITE_CONSTRAINT, as the primary code.
    sqlite3_extended_result_codes(m_handle, 1);
    sqlite3_busy_timeout(m_handle, busyTimeoutMilliseconds);
    try {
        // No table declares a foreign key, but enforcement stays on so that one added later is honoured.
        execute("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection()
{
    // Statements must be finalised before the handle can close.
    m_cache.clear();
    sqlite3_close_v2(m_handle);
}

void SqliteConnection::execute(const QByteArray &sql)
{
    char *errorText = nullptr;
    const int result = sqlite3_exec(m_handle, sql.constData(), nullptr, nullptr, &errorText);
    if (result != SQLITE_OK) {
        const QString message = errorText ? QString::fromUtf8(errorText) : QString::fromUtf8(sqlite3_errstr(result));
        sqlite3_free(errorText);
        throw SqliteError(result, sqlite3_extended_errcode(m_handle), message, QString::fromUtf8(sql));
    }
}

void SqliteConnection::setInterruptCheck(std::function<bool()> stop)
{
    m_interruptCheck = std::move(stop);
    watchProgress();
}

void SqliteConnection::setStopRequest(const std::atomic<bool> *request)
{
    m_stopRequest = request;
    watchProgress();
}

void SqliteConnection::watchProgress()
{
    // Asked every thousand steps of SQLite's machine (some tens of microseconds of a running statement), which is
    // about all a write waits for a read to stop, or a cancelled open for an index build; the asking costs nothing
    // measurable.
    constexpr int stepsBetweenChecks = 1000;
    if (m_interruptCheck || m_stopRequest)
        sqlite3_progress_handler(m_handle, stepsBetweenChecks, &SqliteConnection::askInterruptCheck, this);
    else
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}

int SqliteConnection::askInterruptCheck(void *connection)
{
    auto *self = static_cast<SqliteConnection *>(connection);
    if (self->m_interruptCheck && self->m_interruptCheck())
        return 1;
    if (self->m_stopRequest && self->m_stopRequest->load(std::memory_order_relaxed)) {
        self->m_stoppedOnRequest = true;
        return 1;
    }
    return 0;
}

SqliteStatement SqliteConnection::prepare(const QByteArray &sql)
{
    return SqliteStatement(m_handle, sql);
}

CachedStatement SqliteConnection::cached(const QByteArray &sql)
{
    auto found = m_cache.find(sql.toStdString());
    // Lending a statement leaves its list in the map, possibly empty. If one idle copy is borrowed
    // twice at once, the first borrow empties the list and the second prepares another; once both
    // are back, the list holds two.
    if (found != m_cache.end() && !found->second.empty()) {
        std::unique_ptr<SqliteStatement> statement = std::move(found->second.back());
        found->second.pop_back();
        return CachedStatement(*this, sql, std::move(statement));
    }
    return CachedStatement(*this, sql, std::make_unique<SqliteStatement>(m_handle, sql, true));
}

qint64 SqliteConnection::changes() const
{
    return sqlite3_changes64(m_handle);
}

void SqliteConnection::giveBack(const QByteArray &sql, std::unique_ptr<SqliteStatement> statement)
{
    // The reset comes first so that an idle statement holds no read open and keeps no arguments
    // from its last borrower.
    statement->reset();
    m_cache[sql.toStdString()].push_back(std::move(statement));
}
