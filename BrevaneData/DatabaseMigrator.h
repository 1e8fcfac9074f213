#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CancellationToken;
class DatabaseQueue;
class SqliteConnection;

// An ordered list of named schema migrations. Applying it runs, in registration order, each migration the
// database has not recorded yet, each in a transaction of its own that also records its name; names recorded
// by a newer build that this list does not know are left alone.
class DatabaseMigrator
{
public:
    using Step = std::function<void(SqliteConnection &db)>;
    // What a database lacks without a migration: a change of its tables that reads rely on, or only lookups
    // (indexes) that make reads faster and give the same rows. A database that cannot be written can still be
    // read without the second kind.
    enum class Kind {
        schema = 1,
        lookupsOnly,
    };

    // The table in which a database records the migrations applied to it.
    static QString bookkeepingTable();

    void registerMigration(const QString &identifier, Step step, Kind kind = Kind::schema);
    QStringList identifiers() const;

    // Applies every pending migration. Once `stop` is cancelled the migration under way stops within moments and
    // rolls back, those before it stay applied, and SqliteError (SQLITE_INTERRUPT) is thrown: the database is left
    // as a consistent earlier version that the next open brings up to date.
    void migrate(DatabaseQueue &queue, const CancellationToken *stop = nullptr) const;
    // Applies pending migrations up to and including `lastIdentifier` (a database made by an earlier build).
    void migrate(DatabaseQueue &queue, const QString &lastIdentifier, const CancellationToken *stop = nullptr) const;

    // The recorded names that belong to this list, in registration order.
    QStringList appliedIdentifiers(DatabaseQueue &queue) const;
    // The registered migrations of kind `schema` the database has not recorded, in registration order: what
    // reading it as it is would trip over. Reads only, so it works on a connection that cannot write.
    QStringList pendingSchemaChanges(DatabaseQueue &queue) const;

private:
    struct Migration
    {
        QString identifier;
        Step step;
        Kind kind;
    };

    std::vector<Migration> m_migrations;
};
