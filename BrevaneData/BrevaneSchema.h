#pragma once

#include "DatabaseMigrator.h"

// The project database's schema: the eleven named migrations, in the order every project file receives them.
class BrevaneSchema
{
public:
    static DatabaseMigrator migrator();

    // The trigger texts exactly as the migrations create them.
    static QByteArray deleteEvidenceTriggerSql();
    static QByteArray clearCandidateTriggerSql();
};
