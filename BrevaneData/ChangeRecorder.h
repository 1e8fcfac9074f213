#pragma once

#include "ChangeSet.h"

#include <QByteArray>
#include <QHash>

#include <vector>

class SqliteConnection;
struct sqlite3;

// Watches one connection's writes row by row (SQLite's pre-update hook, so rows that triggers change are seen
// too) and gathers them into the ChangeSet of the transaction under way.
class ChangeRecorder
{
public:
    // Starts watching; the schema must be up to date, as the columns that name owners are looked up by name.
    ChangeRecorder(SqliteConnection &connection);
    ~ChangeRecorder();
    ChangeRecorder(const ChangeRecorder &) = delete;
    ChangeRecorder &operator=(const ChangeRecorder &) = delete;

    // What the transaction under way changed so far, with the recordings of the coding it touched resolved;
    // called inside the transaction, before it commits. Starts the next change set empty.
    ChangeSet take();
    // Forgets what a transaction that rolled back had changed.
    void discard();

private:
    // How one table's rows name themselves and their owners, by column index; -1 when absent.
    struct TableColumns
    {
        StoreTable table = StoreTable::project;
        int id = -1;
        int recordingId = -1;
        int segmentId = -1;
        int codeId = -1;
        int findingId = -1;
        int questionId = -1;
    };

    static void rowChanging(void *recorder, sqlite3 *db, int operation, const char *database, const char *table,
                            long long oldRowId, long long newRowId);
    void record(sqlite3 *db, const TableColumns &columns, bool hasOld, bool hasNew);

    SqliteConnection &m_connection;
    QHash<QByteArray, TableColumns> m_tables;
    ChangeSet m_changes;
    // The lines whose coding changed; their recordings are looked up when the change set is taken.
    QSet<QUuid> m_codedSegmentIds;
    QHash<QUuid, QUuid> m_recordingOfChangedSegment;
};
