#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQL statement. Values only ever reach SQL as bound arguments; parameters are numbered from 1,
// result columns from 0, in the order the statement names them.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *connection, const QByteArray &sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bindNull(int index);
    SqliteStatement &bind(int index, const QString &value);
    SqliteStatement &bind(int index, const QByteArray &utf8);
    SqliteStatement &bind(int index, const char *utf8) = delete;
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, int value) { return bind(index, qint64(value)); }
    SqliteStatement &bind(int index, double value);
    SqliteStatement &bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    template<typename T> SqliteStatement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }

    // Advances to the next row: true while a row is available, false once the statement is done.
    bool step();
    // Runs a statement that returns no rows to its end.
    void execute();
    // Makes the statement ready to run again with fresh arguments.
    void reset();

    int columnCount() const;
    QByteArray columnName(int column) const;
    // Whether the column holds an integer or a real, rather than text, a blob or NULL.
    bool isNumber(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes without a copy; valid until the next step or reset.
    std::string_view utf8(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;

    QByteArray sql() const;

private:
    [[noreturn]] void throwError(int resultCode) const;

    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};
