#pragma once

#include "SqliteStatement.h"

#include <BrevaneModel/EnumText.h>
#include <BrevaneModel/ModelDataError.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <type_traits>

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

    // A JSON column: decode(const QByteArray &) turns its UTF-8 into the field; a ModelDataError of the decoder
    // becomes a DataConversionError naming the table, column and row, as for any other column.
    template<typename Decode> auto json(Decode decode) -> std::invoke_result_t<Decode, const QByteArray &>
    {
        const int column = m_column;
        const QByteArray bytes = utf8();
        try {
            return decode(bytes);
        } catch (const ModelDataError &error) {
            const QString where = error.key().isEmpty() ? QString() : QStringLiteral(" at ") + error.key();
            failColumn(column,
                       QStringLiteral("does not hold the JSON it should (%1%2)")
                           .arg(error.detail().isEmpty() ? QStringLiteral("unexpected form") : error.detail(), where));
        }
    }

    template<typename E> E enumeration()
    {
        const QString name = text();
        const std::optional<E> value = fromRawValue<E>(name);
        if (!value)
            failColumn(m_column - 1, "is not a known case name");
        return *value;
    }

private:
    void requireValue();
    void requireNumber();
    [[noreturn]] void failColumn(int column, const char *problem) const;
    [[noreturn]] void failColumn(int column, const QString &problem) const;

    const SqliteStatement &m_statement;
    const char *m_table;
    int m_column = 0;
};
