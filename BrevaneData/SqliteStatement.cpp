/*
 * Wraps one prepared statement from compiling to finalising and turns SQLite failures into
 * exceptions. Callers bind arguments, step to a row and read its columns; reset() makes way for
 * another round. The object owns the sqlite3_stmt and hands it over on a move, while the
 * connection is merely borrowed and must stay open as long as the statement is in use. Bind and
 * step failures go through throwError(), which takes the details from that connection.
 */
#include "SqliteStatement.h"

#include "SqliteError.h"

#include <sqlite3.h>

#include <utility>

SqliteStatement::SqliteStatement(sqlite3 *connection, const QByteArray &sql, bool persistent)
    : m_connection(connection)
{
    const unsigned int flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    // Just the first statement in the text is compiled, as no tail pointer is passed; text with
    // several statements belongs in SqliteConnection::execute().
    const int result = sqlite3_prepare_v3(connection, sql.constData(), int(sql.size()), flags, &m_statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw SqliteError(result, sqlite3_extended_errcode(connection), QString::fromUtf8(sqlite3_errmsg(connection)),
                          QString::fromUtf8(sql));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// The source is left with null pointers, and finalising null does nothing, so its destructor
// leaves the moved statement alone.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
{ }

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    const int result = sqlite3_bind_null(m_statement, index);
    if (result != SQLITE_OK)
        throwError(result);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    return bind(index, value.toUtf8());
}

SqliteStatement &SqliteStatement::bind(int index, const QByteArray &utf8)
{
    // A null QByteArray is still a text value here: NULL is only ever written through bindNull.
    const char *data = utf8.isNull() ? "" : utf8.constData();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The QString overload depends
    // on it: its UTF-8 temporary is gone before step() runs.
    const int result
        = sqlite3_bind_text64(m_statement, index, data, sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (result != SQLITE_OK)
        throwError(result);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    const int result = sqlite3_bind_int64(m_statement, index, value);
    if (result != SQLITE_OK)
        throwError(result);
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, double value)
{
    const int result = sqlite3_bind_double(m_statement, index, value);
    if (result != SQLITE_OK)
        throwError(result);
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throwError(result);
}

void SqliteStatement::execute()
{
    while (step()) { }
}

void SqliteStatement::reset()
{
    // sqlite3_reset repeats the error of the last step, which step() has already thrown, so its
    // result is ignored. It keeps the bound arguments; the second call sets them to NULL.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QByteArray SqliteStatement::columnName(int column) const
{
    return QByteArray(sqlite3_column_name(m_statement, column));
}

bool SqliteStatement::isNumber(int column) const
{
    // Ask for the type before text() or utf8(): those may convert the value, after which SQLite
    // leaves the type undefined.
    const int type = sqlite3_column_type(m_statement, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before the size because fetching may convert the value: an integer 42
    // becomes "42", and the size is then 2. A NULL column gives a null pointer and size 0, hence a
    // null QString.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return QString::fromUtf8(data, size);
}

std::string_view SqliteStatement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(data, size_t(size)) : std::string_view();
}

qint64 SqliteStatement::integer(int column) const
{
    // NULL reads as 0 here, so isNull() is needed to tell the two apart.
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QByteArray SqliteStatement::sql() const
{
    return QByteArray(sqlite3_sql(m_statement));
}

void SqliteStatement::throwError(int resultCode) const
{
    // A failed step leaves the statement needing a reset before it can run again; the caller's transaction is
    // rolled back anyway, but a cached statement must come back clean.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection));
    // Both details are read before the reset, because a later call on the connection may replace
    // them.
    const int extended = sqlite3_extended_errcode(m_connection);
    sqlite3_reset(m_statement);
    throw SqliteError(resultCode, extended, message, QString::fromUtf8(sqlite3_sql(m_statement)));
}
