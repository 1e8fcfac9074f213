#pragma once

#include "SqliteStatement.h"

#include <BrevaneModel/EnumText.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Reads the current row of a statement column by column, in the order the statement's SELECT names them, and
// turns a stored value that does not read back into its field into a DataConversionError naming the column.
class RowReader
{
public:
    RowReader(const SqliteStatement &statement, const char *table);

    QUuid uuid();
    std::optional<QUuid> optionalUuid();
    QString text();
    std::optional<QString> optionalText();
    QByteArray utf8();
    QDateTime date();
    std::optional<QDateTime> optionalDate();
    qint64 integer();
    double real();
    bool boolean();

    template <typename E>
    E enumeration()
    {
        const QString name = text();
        const std::optional<E> value = fromRawValue<E>(name);
        if (!value)
            failColumn(m_column - 1, "is not a known case name");
        return *value;
    }

private:
    void requireValue();
    [[noreturn]] void failColumn(int column, const char *problem) const;

    const SqliteStatement &m_statement;
    const char *m_table;
    int m_column = 0;
};
