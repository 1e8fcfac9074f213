#pragma once

#include "ColumnText.h"
#include "RecordNotFoundError.h"
#include "RowReader.h"
#include "RowWriter.h"
#include "SqliteConnection.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

#include <optional>

// The row operations every keyed table shares, generated from a record type that names its table and columns
// (key column first) and maps one value to a row and back:
//   struct SpeakerRecord {
//       using Value = Speaker;
//       static constexpr const char *table = "speaker";
//       static constexpr std::array<const char *, 5> columns{"id", ...};
//       static void write(RowWriter &, const Speaker &);   // every column, in order
//       static Speaker read(RowReader &);                 // every column, in order
//       static QUuid key(const Speaker &);
//   };
// Every statement runs on the caller's connection inside the caller's transaction; identifiers are compared
// with the key column as their upper-case text.
template<typename Record> class RecordTable
{
public:
    using Value = typename Record::Value;

    static void insert(SqliteConnection &db, const Value &value)
    {
        static const QByteArray sql = insertSql();
        CachedStatement statement = db.cached(sql);
        RowWriter writer(*statement);
        Record::write(writer, value);
        statement->execute();
    }

    static QList<Value> fetchAll(SqliteConnection &db) { return fetch(db, QByteArray()); }

    // Rows matching a WHERE (and optionally ORDER BY) clause with `?` placeholders bound from the arguments.
    template<typename... Arguments>
    static QList<Value> fetch(SqliteConnection &db, const QByteArray &clause, const Arguments &...arguments)
    {
        CachedStatement statement = db.cached(clause.isEmpty() ? selectSql() : selectSql() + ' ' + clause);
        bindArguments(*statement, 1, arguments...);
        QList<Value> values;
        while (statement->step()) {
            RowReader reader(*statement, Record::table);
            values.append(Record::read(reader));
        }
        return values;
    }

    static std::optional<Value> fetchOne(SqliteConnection &db, const QUuid &key)
    {
        static const QByteArray clause = QByteArray("WHERE ") + quoted(Record::columns[0]) + " = ?";
        CachedStatement statement = db.cached(selectSql() + ' ' + clause);
        statement->bind(1, ColumnText::uuid(key));
        if (!statement->step())
            return std::nullopt;
        RowReader reader(*statement, Record::table);
        return Record::read(reader);
    }

    static bool exists(SqliteConnection &db, const QUuid &key)
    {
        static const QByteArray sql
            = QByteArray("SELECT 1 FROM ") + quoted(Record::table) + " WHERE " + quoted(Record::columns[0]) + " = ?";
        CachedStatement statement = db.cached(sql);
        statement->bind(1, ColumnText::uuid(key));
        return statement->step();
    }

    // Rewrites every column of the row with the value's key; a missing row is an error.
    static void update(SqliteConnection &db, const Value &value)
    {
        static const QByteArray sql = updateSql();
        CachedStatement statement = db.cached(sql);
        RowWriter writer(*statement);
        Record::write(writer, value);
        statement->bind(writer.nextParameter(), ColumnText::uuid(Record::key(value)));
        statement->execute();
        if (db.changes() == 0)
            throw RecordNotFoundError(QString::fromLatin1(Record::table),
                                      QString::fromLatin1(ColumnText::uuid(Record::key(value))));
    }

    static bool deleteOne(SqliteConnection &db, const QUuid &key)
    {
        static const QByteArray sql
            = QByteArray("DELETE FROM ") + quoted(Record::table) + " WHERE " + quoted(Record::columns[0]) + " = ?";
        CachedStatement statement = db.cached(sql);
        statement->bind(1, ColumnText::uuid(key));
        statement->execute();
        return db.changes() > 0;
    }

    static QByteArray selectSql()
    {
        static const QByteArray sql = [] {
            QByteArray text("SELECT ");
            for (size_t index = 0; index < Record::columns.size(); ++index)
                text += (index ? ", " : "") + quoted(Record::columns[index]);
            return text + " FROM " + quoted(Record::table);
        }();
        return sql;
    }

private:
    static QByteArray quoted(const char *name) { return QByteArray("\"") + name + '"'; }

    static QByteArray insertSql()
    {
        QByteArray columns;
        QByteArray placeholders;
        for (size_t index = 0; index < Record::columns.size(); ++index) {
            columns += (index ? ", " : "") + quoted(Record::columns[index]);
            placeholders += index ? ", ?" : "?";
        }
        return "INSERT INTO " + quoted(Record::table) + " (" + columns + ") VALUES (" + placeholders + ")";
    }

    static QByteArray updateSql()
    {
        QByteArray assignments;
        for (size_t index = 0; index < Record::columns.size(); ++index)
            assignments += (index ? ", " : "") + quoted(Record::columns[index]) + " = ?";
        return "UPDATE " + quoted(Record::table) + " SET " + assignments + " WHERE " + quoted(Record::columns[0])
            + " = ?";
    }

    static void bindArguments(SqliteStatement &, int) { }

    template<typename First, typename... Rest>
    static void bindArguments(SqliteStatement &statement, int index, const First &first, const Rest &...rest)
    {
        if constexpr (std::is_same_v<First, QUuid>)
            statement.bind(index, ColumnText::uuid(first));
        else
            statement.bind(index, first);
        bindArguments(statement, index + 1, rest...);
    }
};
