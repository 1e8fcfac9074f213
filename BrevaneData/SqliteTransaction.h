#pragma once

class SqliteConnection;

// A transaction on one connection: rolled back when it goes out of scope without commit(), so that a throw
// anywhere inside leaves the database as it was.
class SqliteTransaction
{
public:
    enum class Kind {
        Read = 1, // read-only: any attempt to write inside it fails
        Write,
    };

    SqliteTransaction(SqliteConnection &connection, Kind kind);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteConnection &m_connection;
    Kind m_kind;
    bool m_open = true;
};
