/*
 * Helps run an IN list of any length: split it into chunks, then build placeholders and bind
 * identifiers for each chunk.
 */
#include "SqlList.h"

#include "ColumnText.h"

QByteArray SqlList::placeholders(qsizetype count)
{
    // A count of 3 gives "?, ?, ?" and 0 gives an empty text.
    QByteArray text;
    text.reserve(count * 3);
    for (qsizetype index = 0; index < count; ++index)
        text += index ? ", ?" : "?";
    return text;
}

void SqlList::bindIdentifiers(SqliteStatement &statement, int firstParameter, const QList<QUuid> &identifiers)
{
    int parameter = firstParameter;
    for (const QUuid &identifier : identifiers)
        statement.bind(parameter++, ColumnText::uuid(identifier));
}

void SqlList::forEachChunk(const QList<QUuid> &identifiers, const std::function<void(const QList<QUuid> &)> &body)
{
    // 65000 identifiers run as 30000, 30000 and 5000; an empty list never calls body.
    for (qsizetype offset = 0; offset < identifiers.size(); offset += maximumParameters)
        body(identifiers.mid(offset, maximumParameters));
}
