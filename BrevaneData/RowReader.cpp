/*
 * Walks one result row from left to right: a getter checks the column at m_column, converts it and
 * moves on, so calls must follow the SELECT's order. The cursor moves once per column, also over a
 * NULL that is allowed, and a value that is missing or malformed ends in failColumn, which throws.
 */
#include "RowReader.h"

#include "ColumnText.h"
#include "DataConversionError.h"

RowReader::RowReader(const SqliteStatement &statement, const char *table)
    : m_statement(statement)
    , m_table(table)
{ }

QUuid RowReader::uuid()
{
    requireValue();
    const std::optional<QUuid> value = ColumnText::uuid(m_statement.utf8(m_column));
    if (!value)
        failColumn(m_column, "is not an identifier");
    // Advanced only after the check, so that failColumn still names this column.
    ++m_column;
    return *value;
}

std::optional<QUuid> RowReader::optionalUuid()
{
    // uuid() would refuse a NULL, so it is handled here, and the column is still stepped over to
    // keep later reads aligned.
    if (m_statement.isNull(m_column)) {
        ++m_column;
        return std::nullopt;
    }
    return uuid();
}

QString RowReader::text()
{
    requireValue();
    return m_statement.text(m_column++);
}

std::optional<QString> RowReader::optionalText()
{
    if (m_statement.isNull(m_column)) {
        ++m_column;
        return std::nullopt;
    }
    return text();
}

QByteArray RowReader::utf8()
{
    requireValue();
    const std::string_view bytes = m_statement.utf8(m_column++);
    // Copies the bytes, so the result does not depend on the view into the statement.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QDateTime RowReader::date()
{
    requireValue();
    const std::optional<QDateTime> value = ColumnText::date(m_statement.utf8(m_column));
    if (!value)
        failColumn(m_column, "is not a date");
    ++m_column;
    return *value;
}

std::optional<QDateTime> RowReader::optionalDate()
{
    if (m_statement.isNull(m_column)) {
        ++m_column;
        return std::nullopt;
    }
    return date();
}

qint64 RowReader::integer()
{
    requireNumber();
    return m_statement.integer(m_column++);
}

double RowReader::real()
{
    requireNumber();
    return m_statement.real(m_column++);
}

bool RowReader::boolean()
{
    // Any non-zero number reads as true: 1 and 2 alike.
    return integer() != 0;
}

void RowReader::requireValue()
{
    if (m_statement.isNull(m_column))
        failColumn(m_column, "is empty");
}

// SQLite hands out text such as 'abc' in a numeric column as 0; a number that is not there is refused instead.
void RowReader::requireNumber()
{
    // Checked first so that a NULL is reported as empty, not as a wrong type.
    requireValue();
    if (!m_statement.isNumber(m_column))
        failColumn(m_column, "is not a number");
}

void RowReader::failColumn(int column, const char *problem) const
{
    failColumn(column, QString::fromLatin1(problem));
}

void RowReader::failColumn(int column, const QString &problem) const
{
    // Every table's SELECT starts with its id: naming the row lets the damage be found.
    QString row;
    // A failure in column 0 is left without a row name, since the id itself is what cannot be
    // read.
    if (column > 0 && m_statement.columnName(0) == "id" && !m_statement.isNull(0))
        row = QStringLiteral(" (row %1)").arg(m_statement.text(0));
    throw DataConversionError::decoding(
        QStringLiteral("The project holds a value that cannot be read: %1.%2%3 %4.")
            .arg(QString::fromLatin1(m_table), QString::fromUtf8(m_statement.columnName(column)), row, problem));
}
