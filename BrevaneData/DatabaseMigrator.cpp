/*
 * Runs the registered migrations on a database and keeps their names in a table there. migrate()
 * creates that table if needed, reads the recorded names once, then walks the list in registration
 * order and runs what is missing, each step and its name in one write transaction.
 * pendingSchemaChanges() builds on appliedIdentifiers(), which only reads and copes with a
 * database that has no such table yet.
 */
#include "DatabaseMigrator.h"

#include "DatabaseQueue.h"

#include <BrevaneModel/CancellationToken.h>

#include <QSet>

#include <stdexcept>

namespace {

QSet<QString> recordedIdentifiers(SqliteConnection &db)
{
    QSet<QString> recorded;
    SqliteStatement select = db.prepare("SELECT identifier FROM schema_migration");
    while (select.step())
        recorded.insert(select.text(0));
    return recorded;
}

void createBookkeepingTable(SqliteConnection &db)
{
    db.execute("CREATE TABLE IF NOT EXISTS schema_migration (identifier TEXT NOT NULL PRIMARY KEY)");
}

} // namespace

QString DatabaseMigrator::bookkeepingTable()
{
    // The helpers above and the insert in migrate() spell this name out in their SQL, so a rename
    // must reach them too.
    return QStringLiteral("schema_migration");
}

void DatabaseMigrator::registerMigration(const QString &identifier, Step step, Kind kind)
{
    for (const Migration &migration : m_migrations) {
        if (migration.identifier == identifier)
            throw std::logic_error("A migration is registered twice.");
    }
    m_migrations.push_back({ identifier, std::move(step), kind });
}

QStringList DatabaseMigrator::identifiers() const
{
    QStringList names;
    for (const Migration &migration : m_migrations)
        names.append(migration.identifier);
    return names;
}

void DatabaseMigrator::migrate(DatabaseQueue &queue, const CancellationToken *stop) const
{
    // Calling back() on an empty list would be undefined behaviour.
    if (m_migrations.empty())
        return;
    migrate(queue, m_migrations.back().identifier, stop);
}

void DatabaseMigrator::migrate(DatabaseQueue &queue, const QString &lastIdentifier, const CancellationToken *stop) const
{
    if (!identifiers().contains(lastIdentifier))
        throw std::logic_error("Migrating up to a migration that is not registered.");
    queue.inDatabase([&](SqliteConnection &db) {
        // An index built over a large study's lines takes seconds; a researcher who gives the open up (or quits)
        // must not wait for it.
        struct InterruptScope
        {
            // Clears the check on every way out, exceptions included, as the check holds a pointer
            // to a token that may not outlive this call.
            SqliteConnection &db;
            ~InterruptScope() { db.setInterruptCheck({}); }
        } interruptScope { db };
        if (stop)
            db.setInterruptCheck([stop] { return stop->isCancelled(); });
        createBookkeepingTable(db);
        const QSet<QString> recorded = recordedIdentifiers(db);
        for (const Migration &migration : m_migrations) {
            if (!recorded.contains(migration.identifier)) {
                // If the step or the insert throws, the transaction ends without commit(), so a
                // name is never recorded without its change and a later run tries again.
                SqliteTransaction transaction(db, SqliteTransaction::Kind::Write);
                migration.step(db);
                SqliteStatement record = db.prepare("INSERT INTO schema_migration (identifier) VALUES (?)");
                record.bind(1, migration.identifier);
                record.execute();
                transaction.commit();
            }
            // Tested outside the condition above, so the walk also stops at a last migration that
            // was recorded earlier.
            if (migration.identifier == lastIdentifier)
                break;
        }
    });
}

QStringList DatabaseMigrator::appliedIdentifiers(DatabaseQueue &queue) const
{
    return queue.inDatabase([&](SqliteConnection &db) {
        SqliteStatement exists = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        exists.bind(1, bookkeepingTable());
        // A database never migrated has no such table, and selecting from it would fail; creating
        // it is no option on a connection that cannot write.
        if (!exists.step())
            return QStringList();
        const QSet<QString> recorded = recordedIdentifiers(db);
        QStringList applied;
        for (const Migration &migration : m_migrations) {
            if (recorded.contains(migration.identifier))
                applied.append(migration.identifier);
        }
        return applied;
    });
}

QStringList DatabaseMigrator::pendingSchemaChanges(DatabaseQueue &queue) const
{
    const QStringList applied = appliedIdentifiers(queue);
    QStringList pending;
    for (const Migration &migration : m_migrations) {
        if (migration.kind == Kind::schema && !applied.contains(migration.identifier))
            pending.append(migration.identifier);
    }
    return pending;
}
