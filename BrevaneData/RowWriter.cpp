/*
 * Binds fields in call order, one parameter each; the binding methods return the writer so that a
 * record's write is one chain. Starting at 1, five fields fill parameters 1 to 5 and
 * nextParameter() then gives 6.
 */
#include "RowWriter.h"

#include "ColumnText.h"
#include "DataConversionError.h"

// Parameters count from 1 in SQLite; a higher start leaves room for parameters bound ahead of the
// row.
RowWriter::RowWriter(SqliteStatement &statement, int firstParameter)
    : m_statement(statement)
    , m_parameter(firstParameter)
{ }

RowWriter &RowWriter::uuid(const QUuid &value)
{
    m_statement.bind(m_parameter++, ColumnText::uuid(value));
    return *this;
}

RowWriter &RowWriter::uuid(const std::optional<QUuid> &value)
{
    // An absent value still takes its parameter; skipping it would shift the following fields into
    // the wrong columns.
    if (!value) {
        m_statement.bindNull(m_parameter++);
        return *this;
    }
    return uuid(*value);
}

RowWriter &RowWriter::text(const QString &value)
{
    m_statement.bind(m_parameter++, value);
    return *this;
}

RowWriter &RowWriter::text(const std::optional<QString> &value)
{
    if (!value) {
        m_statement.bindNull(m_parameter++);
        return *this;
    }
    return text(*value);
}

RowWriter &RowWriter::utf8(const QByteArray &value)
{
    m_statement.bind(m_parameter++, value);
    return *this;
}

RowWriter &RowWriter::date(const QDateTime &value)
{
    // Converted before the parameter counter moves, so a refused date throws with nothing bound.
    const std::optional<QByteArray> text = ColumnText::date(value);
    // Writing a date that cannot be read back would make every later read of the table fail.
    if (!text)
        throw DataConversionError::encoding(QStringLiteral("A date to be stored is not a valid point in time."));
    m_statement.bind(m_parameter++, *text);
    return *this;
}

RowWriter &RowWriter::date(const std::optional<QDateTime> &value)
{
    if (!value) {
        m_statement.bindNull(m_parameter++);
        return *this;
    }
    return date(*value);
}

RowWriter &RowWriter::integer(qint64 value)
{
    m_statement.bind(m_parameter++, value);
    return *this;
}

RowWriter &RowWriter::real(double value)
{
    m_statement.bind(m_parameter++, value);
    return *this;
}

RowWriter &RowWriter::boolean(bool value)
{
    m_statement.bind(m_parameter++, value);
    return *this;
}
