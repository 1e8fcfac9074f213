#pragma once

#include "SqliteStatement.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

#include <functional>

// Lists of identifiers bound into one `IN (?, ?, …)` statement. SQLite caps the number of parameters of one
// statement, so a list longer than that cap runs in as few statements as the cap allows.
class SqlList
{
public:
    SqlList() = delete;

    static constexpr qsizetype maximumParameters = 30000;

    static QByteArray placeholders(qsizetype count);
    static void bindIdentifiers(SqliteStatement &statement, int firstParameter, const QList<QUuid> &identifiers);
    static void forEachChunk(const QList<QUuid> &identifiers, const std::function<void(const QList<QUuid> &)> &body);
};
