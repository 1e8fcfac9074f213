// BrevaneDatabase: the reads of Browse by Code, the codebook and theme discovery. Each reads what its screen needs,
// never a line's word timings, in one transaction.
#include "BrevaneDatabase.h"

#include "RowReader.h"
#include "SqlList.h"

QHash<QUuid, qint64> BrevaneDatabase::fetchCodeAssignmentCounts() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        QHash<QUuid, qint64> counts;
        SqliteStatement statement = db.prepare(R"(SELECT "codeId", count(*) FROM "code_assignment" GROUP BY "codeId")");
        while (statement.step()) {
            RowReader row(statement, "code_assignment");
            const QUuid codeId = row.uuid();
            counts.insert(codeId, row.integer());
        }
        return counts;
    });
}

QHash<QUuid, qint64> BrevaneDatabase::fetchLineNumbers(const QList<QUuid> &segmentIds) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        // The named lines by recording, each by its row, so that a recording's place index alone tells their places.
        QHash<QByteArray, QHash<qint64, QUuid>> wanted;
        SqlList::forEachChunk(segmentIds, [&](const QList<QUuid> &chunk) {
            SqliteStatement statement
                = db.prepare(R"(SELECT "rowid", "id", "recordingId" FROM "segment" WHERE "id" IN ()"
                             + SqlList::placeholders(chunk.size()) + ")");
            SqlList::bindIdentifiers(statement, 1, chunk);
            while (statement.step()) {
                RowReader row(statement, "segment");
                const qint64 rowId = row.integer();
                const QUuid lineId = row.uuid();
                wanted[row.utf8()].insert(rowId, lineId);
            }
        });

        QHash<QUuid, qint64> numbers;
        numbers.reserve(segmentIds.size());
        // Answered from the index on (recordingId, orderIndex), which holds each row's rowid: no line is read.
        CachedStatement places
            = db.cached(R"(SELECT "rowid" FROM "segment" WHERE "recordingId" = ? ORDER BY "orderIndex")");
        for (auto recording = wanted.cbegin(); recording != wanted.cend(); ++recording) {
            places->reset();
            places->bind(1, recording.key());
            qint64 number = 0;
            qsizetype found = 0;
            while (found < recording->size() && places->step()) {
                const auto line = recording->constFind(places->integer(0));
                if (line != recording->cend()) {
                    numbers.insert(*line, number);
                    ++found;
                }
                ++number;
            }
        }
        return numbers;
    });
}

QList<QString> BrevaneDatabase::fetchLineTextsByPosition() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        QList<QString> texts;
        SqliteStatement statement = db.prepare(R"(SELECT "text" FROM "segment" ORDER BY "orderIndex", "rowid")");
        while (statement.step())
            texts.append(statement.text(0));
        return texts;
    });
}

CitedEvidenceCount BrevaneDatabase::fetchEvidenceCitingCodes(const QList<QUuid> &codeIds) const
{
    if (codeIds.isEmpty())
        return {};
    // A codebook holds tens of codes, far below the cap on parameters: one statement counts them all, so a finding
    // cited through two of them counts once.
    return m_dbQueue->read([&](SqliteConnection &db) {
        SqliteStatement statement
            = db.prepare(R"(SELECT count(*), count(DISTINCT "finding_evidence"."findingId") FROM "finding_evidence")"
                         R"( JOIN "code_assignment" ON "code_assignment"."id" = "finding_evidence"."assignmentId")"
                         R"( WHERE "code_assignment"."codeId" IN ()"
                         + SqlList::placeholders(codeIds.size()) + ")");
        SqlList::bindIdentifiers(statement, 1, codeIds);
        CitedEvidenceCount count;
        if (statement.step()) {
            count.evidenceCount = statement.integer(0);
            count.findingCount = statement.integer(1);
        }
        return count;
    });
}
