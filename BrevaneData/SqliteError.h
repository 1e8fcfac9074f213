#pragma once

#include "BrevaneDataError.h"

// A failure reported by SQLite itself: a violated constraint, a busy or damaged file, bad SQL.
class SqliteError : public BrevaneDataError
{
public:
    SqliteError(int resultCode, int extendedResultCode, const QString &message, const QString &sql = {});

    int resultCode() const { return m_resultCode; }
    int extendedResultCode() const { return m_extendedResultCode; }
    QString sql() const { return m_sql; }

    bool isConstraintViolation() const;
    // SQLite refused to write because the database, its folder or its disk cannot be written.
    bool isReadOnlyRefusal() const;

private:
    int m_resultCode;
    int m_extendedResultCode;
    QString m_sql;
};
