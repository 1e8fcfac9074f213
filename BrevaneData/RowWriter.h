#pragma once

#include "SqliteStatement.h"

#include <BrevaneModel/EnumText.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Binds a value's columns to a statement's parameters one after another, in the stored forms: identifiers as
// upper-case text, dates as UTC millisecond text, enumerations by case name, truth values as 1 or 0, an absent
// optional as NULL.
class RowWriter
{
public:
    explicit RowWriter(SqliteStatement &statement, int firstParameter = 1);

    RowWriter &uuid(const QUuid &value);
    RowWriter &uuid(const std::optional<QUuid> &value);
    RowWriter &text(const QString &value);
    RowWriter &text(const std::optional<QString> &value);
    RowWriter &utf8(const QByteArray &value);
    RowWriter &date(const QDateTime &value);
    RowWriter &date(const std::optional<QDateTime> &value);
    RowWriter &integer(qint64 value);
    RowWriter &real(double value);
    RowWriter &boolean(bool value);

    template<typename E> RowWriter &enumeration(E value) { return text(rawValue(value)); }

    int nextParameter() const { return m_parameter; }

private:
    SqliteStatement &m_statement;
    int m_parameter;
};
