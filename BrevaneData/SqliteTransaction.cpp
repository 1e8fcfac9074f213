#include "SqliteTransaction.h"

#include "SqliteConnection.h"

SqliteTransaction::SqliteTransaction(SqliteConnection &connection, Kind kind)
    : m_connection(connection)
    , m_kind(kind)
{
    if (kind == Kind::Write) {
        m_connection.execute("BEGIN IMMEDIATE");
        return;
    }
    m_connection.execute("BEGIN DEFERRED");
    try {
        m_connection.execute("PRAGMA query_only = 1");
    } catch (...) {
        m_connection.execute("ROLLBACK");
        throw;
    }
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_open)
        return;
    try {
        if (m_kind == Kind::Read)
            m_connection.execute("PRAGMA query_only = 0");
        m_connection.execute("ROLLBACK");
    } catch (...) {
        // SQLite may already have rolled back on its own (a full disk, an interrupted statement); there is
        // nothing left to undo and a destructor must not throw.
    }
}

void SqliteTransaction::commit()
{
    if (m_kind == Kind::Read)
        m_connection.execute("PRAGMA query_only = 0");
    m_connection.execute("COMMIT");
    m_open = false;
}
