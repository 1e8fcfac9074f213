#pragma once

// For tests of targets that link BrevaneData: a project database as an earlier build left it, large enough that
// bringing it up to date takes time.

#include <BrevaneData/BrevaneDatabase.h>
#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SqliteConnection.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace QuilletTest {

// Replaces the database at `databasePath` with one migrated only up to v11 (before the lookups over lines) that
// holds `lines` transcript lines of one recording, so that the lookups an open adds take many steps to build.
inline void writeOlderLargeDatabase(const QString &databasePath, int lines)
{
    QFile::remove(databasePath);
    DatabaseQueue queue(databasePath);
    BrevaneDatabase::migrator().migrate(queue, QStringLiteral("v11_synthesis_candidates"));
    queue.inDatabase([lines](SqliteConnection &db) {
        db.execute(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )"
                   + QByteArray::number(lines) + R"()
                      INSERT INTO "segment" SELECT printf('%08d-0000-0000-0000-000000000000', i), 'R', NULL,
                      i, i + 1, 'line', i, '[]', 0, '2026-01-01 00:00:00.000', '2026-01-01 00:00:00.000' FROM n)");
    });
}

} // namespace QuilletTest
