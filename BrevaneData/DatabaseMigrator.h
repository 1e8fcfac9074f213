#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class DatabaseQueue;
class SqliteConnection;

// An ordered list of named schema migrations. Applying it runs, in registration order, each migration the
// database has not recorded yet, each in a transaction of its own that also records its name; names recorded
// by a newer build that this list does not know are left alone.
class DatabaseMigrator
{
public:
    using Step = std::function<void(SqliteConnection &db)>;

    // The table in which a database records the migrations applied to it.
    static QString bookkeepingTable();

    void registerMigration(const QString &identifier, Step step);
    QStringList identifiers() const;

    // Applies every pending migration.
    void migrate(DatabaseQueue &queue) const;
    // Applies pending migrations up to and including `lastIdentifier` (a database made by an earlier build).
    void migrate(DatabaseQueue &queue, const QString &lastIdentifier) const;

    // The recorded names that belong to this list, in registration order.
    QStringList appliedIdentifiers(DatabaseQueue &queue) const;

private:
    struct Migration
    {
        QString identifier;
        Step step;
    };

    std::vector<Migration> m_migrations;
};
