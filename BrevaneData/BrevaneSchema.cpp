/*
 * Builds the project database step by step through named migrations and checks whether an existing
 * file really has the tables and columns its recorded migrations should have made. The migrator
 * lists the steps in order, and later steps alter tables that earlier ones create. The check
 * replays the same steps on an in-memory database up to the file's last recorded migration, reads
 * both layouts with the same query and compares names. Replayed layouts are kept for the life of
 * the process behind a mutex. Two triggers do the cleanup between tables that the schema, having
 * no foreign keys, does not get otherwise.
 */
#include "BrevaneSchema.h"

#include "DatabaseQueue.h"
#include "SqliteConnection.h"

#include <BrevaneModel/TextService.h>

#include <QHash>
#include <QMap>
#include <QStringList>

#include <map>
#include <mutex>

namespace {

// Tables point at one another only by id text, with no FOREIGN KEY clause, so SQLite accepts a row
// whose partner is missing. Columns added by later migrations do not belong here: a new file runs
// those migrations too, and adding a column that already exists fails.
void createInitialTables(SqliteConnection &db)
{
    // This table has no id column, so ChangeRecorder can report that it changed but not which row.
    db.execute(R"(CREATE TABLE "project" (
        "title" TEXT NOT NULL,
        "notes" TEXT NOT NULL,
        "settings" TEXT NOT NULL))");
    db.execute(R"(CREATE TABLE "recording" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "projectId" TEXT NOT NULL,
        "displayName" TEXT NOT NULL,
        "originalRelpath" TEXT NOT NULL,
        "durationSeconds" DOUBLE NOT NULL,
        "sourceKind" TEXT NOT NULL,
        "status" TEXT NOT NULL,
        "language" TEXT,
        "model" TEXT,
        "createdAt" DATETIME NOT NULL,
        "updatedAt" DATETIME NOT NULL))");
    db.execute(R"(CREATE TABLE "speaker" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "recordingId" TEXT NOT NULL,
        "clusterLabel" TEXT NOT NULL,
        "displayName" TEXT NOT NULL,
        "colorHex" TEXT NOT NULL))");
    // speakerId may be NULL for a line without a speaker. The name "end" must stay quoted in SQL,
    // since END is a keyword.
    db.execute(R"(CREATE TABLE "segment" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "recordingId" TEXT NOT NULL,
        "speakerId" TEXT,
        "start" DOUBLE NOT NULL,
        "end" DOUBLE NOT NULL,
        "text" TEXT NOT NULL,
        "orderIndex" INTEGER NOT NULL,
        "wordsJSON" TEXT NOT NULL,
        "edited" BOOLEAN NOT NULL,
        "createdAt" DATETIME NOT NULL,
        "updatedAt" DATETIME NOT NULL))");
    db.execute(R"(CREATE TABLE "diarization_segment" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "recordingId" TEXT NOT NULL,
        "clusterLabel" TEXT NOT NULL,
        "start" DOUBLE NOT NULL,
        "end" DOUBLE NOT NULL))");
}

// Holds the columns as of v2 only: rangeStart and rangeEnd arrive with v3 and parentId with v4.
void createCodingTables(SqliteConnection &db)
{
    db.execute(R"(CREATE TABLE "code" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "projectId" TEXT NOT NULL,
        "name" TEXT NOT NULL,
        "colorHex" TEXT NOT NULL,
        "definition" TEXT NOT NULL,
        "createdAt" DATETIME NOT NULL,
        "updatedAt" DATETIME NOT NULL))");
    db.execute(R"(CREATE TABLE "code_assignment" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "segmentId" TEXT NOT NULL,
        "codeId" TEXT NOT NULL,
        "source" TEXT NOT NULL,
        "status" TEXT NOT NULL,
        "aiRationale" TEXT,
        "createdAt" DATETIME NOT NULL,
        "updatedAt" DATETIME NOT NULL))");
}

// Coding made before ranges existed covered its whole line, so every existing assignment gets the
// whole-line range of its segment's current text; one whose segment is gone keeps 0..0.
void addCodedRanges(SqliteConnection &db)
{
    // SQLite adds a NOT NULL column to an existing table only with a non-null default. The 0 is
    // also the final rangeStart for old rows, as only rangeEnd is filled in below.
    db.execute(R"(ALTER TABLE "code_assignment" ADD COLUMN "rangeStart" INTEGER NOT NULL DEFAULT 0)");
    db.execute(R"(ALTER TABLE "code_assignment" ADD COLUMN "rangeEnd" INTEGER NOT NULL DEFAULT 0)");

    // Texts are loaded once into memory, so several assignments on one line share a single lookup
    // instead of querying the segment table again.
    QHash<QString, QString> textBySegmentId;
    SqliteStatement segments = db.prepare(R"(SELECT "id", "text" FROM "segment")");
    while (segments.step())
        textBySegmentId.insert(segments.text(0), segments.text(1));
    if (textBySegmentId.isEmpty())
        return;

    SqliteStatement assignments = db.prepare(R"(SELECT "id", "segmentId" FROM "code_assignment")");
    SqliteStatement update = db.prepare(R"(UPDATE "code_assignment" SET "rangeEnd" = ? WHERE "id" = ?)");
    // The update changes only rangeEnd, which the running select neither reads nor filters by, so
    // walking the same table meanwhile is not disturbed.
    while (assignments.step()) {
        const auto text = textBySegmentId.constFind(assignments.text(1));
        if (text == textBySegmentId.constEnd())
            continue;
        // A line that characterCount measures as 12 gets the range 0..12. The count comes from
        // TextService, not from QString::size(), so range ends must be compared with that same
        // measure.
        update.bind(1, TextService::characterCount(*text)).bind(2, assignments.text(0));
        update.execute();
        // A statement that has run must be reset before SQLite accepts new bindings for the next
        // assignment.
        update.reset();
    }
}

// Needs v2 to have run, because the trigger created at the end is attached to code_assignment.
void createFindings(SqliteConnection &db)
{
    db.execute(R"(CREATE TABLE "finding" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "title" TEXT NOT NULL,
        "claim" TEXT NOT NULL,
        "status" TEXT NOT NULL,
        "createdAt" DATETIME NOT NULL,
        "updatedAt" DATETIME NOT NULL))");
    // The UNIQUE pair lets a finding cite an assignment once. The role column added in v6 is not
    // part of the pair, so the same excerpt cannot be linked to one finding under two roles.
    db.execute(R"(CREATE TABLE "finding_evidence" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "findingId" TEXT NOT NULL,
        "assignmentId" TEXT NOT NULL,
        "note" TEXT NOT NULL,
        "createdAt" DATETIME NOT NULL,
        UNIQUE ("findingId", "assignmentId")))");
    db.execute(R"(CREATE INDEX "finding_evidence_findingId" ON "finding_evidence" ("findingId"))");
    db.execute(BrevaneSchema::deleteEvidenceTriggerSql());
}

// acceptedFindingId has to stay nullable, because the trigger created below sets it to NULL when
// that finding is deleted. The trigger also needs the finding table from v5.
void createSynthesisCandidates(SqliteConnection &db)
{
    db.execute(R"(CREATE TABLE "synthesis_candidate" (
        "id" TEXT NOT NULL PRIMARY KEY,
        "researchQuestionId" TEXT NOT NULL,
        "claim" TEXT NOT NULL,
        "uncertainty" TEXT NOT NULL,
        "evidenceLinksJSON" TEXT NOT NULL,
        "model" TEXT NOT NULL,
        "promptHash" TEXT NOT NULL,
        "rawResponse" TEXT NOT NULL,
        "status" TEXT NOT NULL DEFAULT 'pending',
        "decisionNote" TEXT NOT NULL DEFAULT '',
        "acceptedFindingId" TEXT,
        "createdAt" DATETIME NOT NULL,
        "decidedAt" DATETIME))");
    db.execute(
        R"(CREATE INDEX "synthesis_candidate_question_status" ON "synthesis_candidate" ("researchQuestionId", "status"))");
    db.execute(BrevaneSchema::clearCandidateTriggerSql());
}

// Every table of a database with the columns it has, by name.
QMap<QString, QStringList> tablesAndColumns(SqliteConnection &db)
{
    QMap<QString, QStringList> tables;
    SqliteStatement select = db.prepare(R"(SELECT "table"."name", "column"."name"
        FROM "sqlite_master" AS "table", pragma_table_info("table"."name") AS "column"
        WHERE "table"."type" = 'table' ORDER BY "table"."name", "column"."cid")");
    // The subscript creates an empty list when a table name first appears, and later rows append
    // to it.
    while (select.step())
        tables[select.text(0)].append(select.text(1));
    return tables;
}

// The tables and columns a database has once the migrations up to `lastMigration` ran: built in memory from the
// migrations themselves, so it can never disagree with them, once per process and migration.
const QMap<QString, QStringList> &tablesAfter(const QString &lastMigration)
{
    static std::mutex mutex;
    static std::map<QString, QMap<QString, QStringList>> built;
    // The lock is held while a layout is built, so two threads asking for the same migration do
    // not both build it.
    const std::lock_guard guard(mutex);
    auto found = built.find(lastMigration);
    // Layouts are kept per migration because they differ: after v5_findings the finding table has
    // no researchQuestionId, which v9 adds, so a file that stopped at v5 must not be told it lacks
    // that column.
    if (found == built.end()) {
        DatabaseQueue queue(QStringLiteral(":memory:"));
        BrevaneSchema::migrator().migrate(queue, lastMigration);
        found = built.emplace(lastMigration, queue.read(tablesAndColumns)).first;
    }
    // The reference stays valid after the lock is released: std::map does not move its entries
    // when others are added, and nothing is erased from it.
    return found->second;
}

} // namespace

QStringList BrevaneSchema::missingParts(DatabaseQueue &queue)
{
    const DatabaseMigrator migrator = BrevaneSchema::migrator();
    const QStringList applied = migrator.appliedIdentifiers(queue);
    // The recorded names must equal the first names of the known list. Records of v1 and v2 pass;
    // v1 and v3 do not. A file with 14 records against the 13 known here fails too, since mid then
    // returns only 13.
    if (applied.isEmpty() || applied != migrator.identifiers().mid(0, applied.size()))
        return {};
    const QMap<QString, QStringList> &expected = tablesAfter(applied.last());
    const QMap<QString, QStringList> present = queue.read(tablesAndColumns);
    QStringList missing;
    // QMap iterates in key order, so the result is sorted by table name. Only expected tables are
    // visited, so extra tables or columns in the file are not reported.
    for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
        const auto found = present.constFind(table.key());
        if (found == present.constEnd()) {
            missing.append(QStringLiteral("the table \u201C%1\u201D").arg(table.key()));
            // A missing table is named once, without listing its columns as well.
            continue;
        }
        for (const QString &column : table.value()) {
            // Only the column's name is compared; a differing type, default or constraint goes
            // unnoticed.
            if (!found->contains(column))
                missing.append(
                    QStringLiteral("the column \u201C%1\u201D of the table \u201C%2\u201D").arg(column, table.key()));
        }
    }
    return missing;
}

// Does the work of a cascading foreign key: deleting an assignment cited by two findings removes
// both links. SQLite keeps the trigger's text in the database, so even a change of spacing inside
// the body would make new files differ from existing ones.
QByteArray BrevaneSchema::deleteEvidenceTriggerSql()
{
    return "    CREATE TRIGGER delete_finding_evidence_after_assignment_delete\n"
           "    AFTER DELETE ON code_assignment\n"
           "    BEGIN\n"
           "        DELETE FROM finding_evidence WHERE assignmentId = OLD.id;\n"
           "    END";
}

// The candidate outlives the finding it led to. Only its link is cleared; its status and decidedAt
// stay as they were.
QByteArray BrevaneSchema::clearCandidateTriggerSql()
{
    return "    CREATE TRIGGER clear_synthesis_candidate_after_finding_delete\n"
           "    AFTER DELETE ON finding\n"
           "    BEGIN\n"
           "        UPDATE synthesis_candidate\n"
           "        SET acceptedFindingId = NULL\n"
           "        WHERE acceptedFindingId = OLD.id;\n"
           "    END";
}

// The order of registration matters twice: later steps alter tables made by earlier ones, and
// missingParts compares recorded names with the start of this list. New migrations therefore go at
// the end, and renaming or moving one would stop existing files from being checked.
DatabaseMigrator BrevaneSchema::migrator()
{
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("v1_initial"), createInitialTables);
    migrator.registerMigration(QStringLiteral("v2_coding"), createCodingTables);
    migrator.registerMigration(QStringLiteral("v3_coded_ranges"), addCodedRanges);
    migrator.registerMigration(QStringLiteral("v4_code_hierarchy"), [](SqliteConnection &db) {
        // Codes that already exist get NULL here, meaning no parent.
        db.execute(R"(ALTER TABLE "code" ADD COLUMN "parentId" TEXT)");
    });
    migrator.registerMigration(QStringLiteral("v5_findings"), createFindings);
    migrator.registerMigration(QStringLiteral("v6_evidence_roles"), [](SqliteConnection &db) {
        // Evidence links made before roles existed take the default, 'supports'.
        db.execute(R"(ALTER TABLE "finding_evidence" ADD COLUMN "role" TEXT NOT NULL DEFAULT 'supports')");
    });
    migrator.registerMigration(QStringLiteral("v7_interview_profiles"), [](SqliteConnection &db) {
        // With recordingId as the primary key, a recording has at most one profile. ChangeRecorder
        // relies on this and uses that column as the row's id.
        db.execute(R"(CREATE TABLE "interview_profile" (
            "recordingId" TEXT NOT NULL PRIMARY KEY,
            "caseLabel" TEXT NOT NULL,
            "context" TEXT NOT NULL,
            "attributesJSON" TEXT NOT NULL,
            "updatedAt" DATETIME NOT NULL))");
    });
    migrator.registerMigration(QStringLiteral("v8_research_memos"), [](SqliteConnection &db) {
        db.execute(R"(CREATE TABLE "research_memo" (
            "id" TEXT NOT NULL PRIMARY KEY,
            "title" TEXT NOT NULL,
            "body" TEXT NOT NULL,
            "kind" TEXT NOT NULL,
            "focusedFindingId" TEXT,
            "caseIdsJSON" TEXT NOT NULL,
            "createdAt" DATETIME NOT NULL,
            "updatedAt" DATETIME NOT NULL))");
        db.execute(R"(CREATE INDEX "research_memo_updatedAt" ON "research_memo" ("updatedAt"))");
    });
    migrator.registerMigration(QStringLiteral("v9_research_questions"), [](SqliteConnection &db) {
        db.execute(R"(CREATE TABLE "research_question" (
            "id" TEXT NOT NULL PRIMARY KEY,
            "question" TEXT NOT NULL,
            "focus" TEXT NOT NULL,
            "createdAt" DATETIME NOT NULL,
            "updatedAt" DATETIME NOT NULL))");
        // Existing findings get NULL and so belong to no research question.
        db.execute(R"(ALTER TABLE "finding" ADD COLUMN "researchQuestionId" TEXT)");
        db.execute(R"(CREATE INDEX "finding_researchQuestionId" ON "finding" ("researchQuestionId"))");
    });
    migrator.registerMigration(QStringLiteral("v10_memo_research_questions"), [](SqliteConnection &db) {
        db.execute(R"(ALTER TABLE "research_memo" ADD COLUMN "researchQuestionId" TEXT)");
        db.execute(R"(CREATE INDEX "research_memo_researchQuestionId" ON "research_memo" ("researchQuestionId"))");
    });
    migrator.registerMigration(QStringLiteral("v11_synthesis_candidates"), createSynthesisCandidates);
    // The editor reads one recording out of many: without these, loading a transcript, coding a line and
    // renumbering after a split each scan every line of the project.
    migrator.registerMigration(
        QStringLiteral("v12_recording_lookups"),
        [](SqliteConnection &db) {
            // The column order lets SQLite find one recording's lines and read them already sorted
            // by orderIndex. It also suits the previous and next queries of fetchContext, which
            // fix recordingId and look below or above one index.
            db.execute(R"(CREATE INDEX "segment_recordingId_orderIndex" ON "segment" ("recordingId", "orderIndex"))");
            // Serves the search by segmentId with which fetchTranscript collects a recording's
            // assignments.
            db.execute(R"(CREATE INDEX "code_assignment_segmentId" ON "code_assignment" ("segmentId"))");
            db.execute(R"(CREATE INDEX "speaker_recordingId" ON "speaker" ("recordingId"))");
            db.execute(R"(CREATE INDEX "diarization_segment_recordingId" ON "diarization_segment" ("recordingId"))");
        },
        DatabaseMigrator::Kind::lookupsOnly);
    // The analysis screens read by code and by cited excerpt: the excerpts of one code, whether an excerpt is
    // evidence. Without these each such read scans every assignment or every link of the project.
    migrator.registerMigration(
        QStringLiteral("v13_analysis_lookups"),
        [](SqliteConnection &db) {
            db.execute(R"(CREATE INDEX "code_assignment_codeId" ON "code_assignment" ("codeId"))");
            // The UNIQUE index on finding_evidence starts with findingId and cannot serve a search
            // by assignmentId alone. The trigger that deletes evidence makes exactly that search
            // for each deleted assignment.
            db.execute(R"(CREATE INDEX "finding_evidence_assignmentId" ON "finding_evidence" ("assignmentId"))");
        },
        DatabaseMigrator::Kind::lookupsOnly);
    return migrator;
}
