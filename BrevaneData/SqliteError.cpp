#include "SqliteError.h"

#include <sqlite3.h>

SqliteError::SqliteError(int resultCode, int extendedResultCode, const QString &message, const QString &sql)
    : BrevaneDataError(message)
    , m_resultCode(resultCode & 0xff) // the primary code, also when SQLite reported an extended one
    , m_extendedResultCode(extendedResultCode)
    , m_sql(sql)
{ }

bool SqliteError::isReadOnlyRefusal() const
{
    return m_resultCode == SQLITE_READONLY;
}

bool SqliteError::isConstraintViolation() const
{
    return m_resultCode == SQLITE_CONSTRAINT;
}
