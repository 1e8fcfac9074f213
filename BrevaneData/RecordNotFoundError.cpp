/*
 * Words the error with key before table, and keeps both for callers.
 */
#include "RecordNotFoundError.h"

RecordNotFoundError::RecordNotFoundError(const QString &table, const QString &key)
    : BrevaneDataError(QStringLiteral("No row with key %1 was found in table %2.").arg(key, table))
    , m_table(table)
    , m_key(key)
{ }
