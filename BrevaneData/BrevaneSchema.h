#pragma once

#include "DatabaseMigrator.h"

#include <QStringList>

class DatabaseQueue;

// The project database's schema: the named migrations, in the order every project file receives them.
class BrevaneSchema
{
public:
    static DatabaseMigrator migrator();

    // What a database lacks of the tables and columns its recorded migrations make ("the table “segment”"), in
    // table order; empty when it has them all. A damaged file can record a migration and still lack its table,
    // which every read (and every later migration) would then fail on. Nothing is checked when the recorded
    // migrations are no unbroken run from the first: migrating finds out.
    static QStringList missingParts(DatabaseQueue &queue);

    // The trigger texts exactly as the migrations create them.
    static QByteArray deleteEvidenceTriggerSql();
    static QByteArray clearCandidateTriggerSql();
};
