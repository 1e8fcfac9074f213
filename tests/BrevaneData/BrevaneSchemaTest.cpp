/*
 * Runs the project's migrations against real SQLite files and inspects the schema and data they
 * leave. Each test opens a queue on a file in its own temporary folder, turns syncing off, and
 * then migrates fully, up to a named step, or into a failure. The helpers read SQLite's own
 * catalogue and the schema_migration table, so the expectations describe what the file holds and
 * not what the migrator reports about itself. Later tests add rows by plain SQL to exercise the
 * back-fill, the triggers, the column defaults and a uniqueness rule.
 */
#include <BrevaneData/BrevaneSchema.h>
#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SqliteError.h>

#include <support/TemporaryFolder.h>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

// Commits are not synced in these tests: what matters is what the file holds, not the disk's durability.
void unsynced(DatabaseQueue &queue)
{
    // SQLite refuses to change this setting inside a transaction, so it goes through inDatabase.
    // It belongs to the connection and is not stored in the file, so a reopened queue needs the
    // call again.
    queue.inDatabase([](SqliteConnection &db) { db.execute("PRAGMA synchronous = OFF"); });
}

QStringList names(DatabaseQueue &queue, const char *type)
{
    return queue.read([&](SqliteConnection &db) {
        // The filter drops objects SQLite names itself, such as the automatic indexes behind
        // primary keys and unique constraints. Sorting by name lets the callers compare with a
        // fixed list.
        SqliteStatement select
            = db.prepare("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name");
        select.bind(1, QString::fromLatin1(type));
        QStringList found;
        while (select.step())
            found.append(select.text(0));
        return found;
    });
}

// Renders each column as one line in table order, for example "role TEXT NOT NULL DEFAULT
// 'supports'". The default is the SQL text as SQLite keeps it, so string defaults carry their
// quotes.
QStringList columns(DatabaseQueue &queue, const QString &table)
{
    return queue.read([&](SqliteConnection &db) {
        SqliteStatement select = db.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
        select.bind(1, table);
        QStringList found;
        while (select.step()) {
            QString column = select.text(0) + QLatin1Char(' ') + select.text(1);
            if (select.integer(2))
                column += QStringLiteral(" NOT NULL");
            if (!select.isNull(3))
                column += QStringLiteral(" DEFAULT ") + select.text(3);
            if (select.integer(4))
                column += QStringLiteral(" PK");
            found.append(column);
        }
        return found;
    });
}

qint64 scalar(DatabaseQueue &queue, const QByteArray &sql)
{
    return queue.read([&](SqliteConnection &db) {
        SqliteStatement select = db.prepare(sql);
        // No row gives -1, which cannot be mistaken for a count.
        return select.step() ? select.integer(0) : qint64(-1);
    });
}

QStringList bookkeepingInOrder(DatabaseQueue &queue)
{
    return queue.read([&](SqliteConnection &db) {
        // Row order stands for the order in which the migrations were recorded; sorting by
        // identifier would put v10 before v2.
        SqliteStatement select = db.prepare("SELECT identifier FROM schema_migration ORDER BY rowid");
        QStringList found;
        while (select.step())
            found.append(select.text(0));
        return found;
    });
}

class BrevaneSchemaTest : public testing::Test
{
protected:
    // Must stay declared before m_path, whose initializer calls it. The queues are locals of the
    // tests, so they close before the folder is destroyed.
    QuilletTest::TemporaryFolder m_folder;
    QString m_path = m_folder.filePath(QStringLiteral("project.sqlite"));
};

TEST_F(BrevaneSchemaTest, emptyFileReceivesTheWholeSchemaInMigrationOrder)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    const DatabaseMigrator migrator = BrevaneSchema::migrator();
    migrator.migrate(queue);

    EXPECT_THAT(names(queue, "table"),
                ElementsAre("code", "code_assignment", "diarization_segment", "finding", "finding_evidence",
                            "interview_profile", "project", "recording", "research_memo", "research_question",
                            "schema_migration", "segment", "speaker", "synthesis_candidate"));
    EXPECT_THAT(names(queue, "index"),
                ElementsAre("code_assignment_codeId", "code_assignment_segmentId", "diarization_segment_recordingId",
                            "finding_evidence_assignmentId", "finding_evidence_findingId", "finding_researchQuestionId",
                            "research_memo_researchQuestionId", "research_memo_updatedAt",
                            "segment_recordingId_orderIndex", "speaker_recordingId",
                            "synthesis_candidate_question_status"));
    EXPECT_THAT(names(queue, "trigger"),
                ElementsAre("clear_synthesis_candidate_after_finding_delete",
                            "delete_finding_evidence_after_assignment_delete"));
    EXPECT_THAT(bookkeepingInOrder(queue),
                ElementsAre("v1_initial", "v2_coding", "v3_coded_ranges", "v4_code_hierarchy", "v5_findings",
                            "v6_evidence_roles", "v7_interview_profiles", "v8_research_memos", "v9_research_questions",
                            "v10_memo_research_questions", "v11_synthesis_candidates", "v12_recording_lookups",
                            "v13_analysis_lookups"));
}

TEST_F(BrevaneSchemaTest, columnsCarryTheirTypesConstraintsAndDefaults)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    BrevaneSchema::migrator().migrate(queue);

    // ElementsAre fixes the column order as well as the content. That order matters to inserts
    // without a column list, like those in the back-fill test.
    EXPECT_THAT(columns(queue, QStringLiteral("project")),
                ElementsAre("title TEXT NOT NULL", "notes TEXT NOT NULL", "settings TEXT NOT NULL"));
    EXPECT_THAT(columns(queue, QStringLiteral("segment")),
                ElementsAre("id TEXT NOT NULL PK", "recordingId TEXT NOT NULL", "speakerId TEXT",
                            "start DOUBLE NOT NULL", "end DOUBLE NOT NULL", "text TEXT NOT NULL",
                            "orderIndex INTEGER NOT NULL", "wordsJSON TEXT NOT NULL", "edited BOOLEAN NOT NULL",
                            "createdAt DATETIME NOT NULL", "updatedAt DATETIME NOT NULL"));
    EXPECT_THAT(columns(queue, QStringLiteral("code")),
                ElementsAre("id TEXT NOT NULL PK", "projectId TEXT NOT NULL", "name TEXT NOT NULL",
                            "colorHex TEXT NOT NULL", "definition TEXT NOT NULL", "createdAt DATETIME NOT NULL",
                            "updatedAt DATETIME NOT NULL", "parentId TEXT"));
    // The back-fill test inserts eight values at v2_coding, so the two range columns come later.
    // SQLite adds a NOT NULL column to an existing table only with a non-null default, here 0.
    EXPECT_THAT(columns(queue, QStringLiteral("code_assignment")),
                ElementsAre("id TEXT NOT NULL PK", "segmentId TEXT NOT NULL", "codeId TEXT NOT NULL",
                            "source TEXT NOT NULL", "status TEXT NOT NULL", "aiRationale TEXT",
                            "createdAt DATETIME NOT NULL", "updatedAt DATETIME NOT NULL",
                            "rangeStart INTEGER NOT NULL DEFAULT 0", "rangeEnd INTEGER NOT NULL DEFAULT 0"));
    EXPECT_THAT(columns(queue, QStringLiteral("finding")),
                ElementsAre("id TEXT NOT NULL PK", "title TEXT NOT NULL", "claim TEXT NOT NULL", "status TEXT NOT NULL",
                            "createdAt DATETIME NOT NULL", "updatedAt DATETIME NOT NULL", "researchQuestionId TEXT"));
    EXPECT_THAT(columns(queue, QStringLiteral("finding_evidence")),
                ElementsAre("id TEXT NOT NULL PK", "findingId TEXT NOT NULL", "assignmentId TEXT NOT NULL",
                            "note TEXT NOT NULL", "createdAt DATETIME NOT NULL",
                            "role TEXT NOT NULL DEFAULT 'supports'"));
    EXPECT_THAT(columns(queue, QStringLiteral("research_memo")),
                ElementsAre("id TEXT NOT NULL PK", "title TEXT NOT NULL", "body TEXT NOT NULL", "kind TEXT NOT NULL",
                            "focusedFindingId TEXT", "caseIdsJSON TEXT NOT NULL", "createdAt DATETIME NOT NULL",
                            "updatedAt DATETIME NOT NULL", "researchQuestionId TEXT"));
    // A candidate can be stored before any decision: status falls back to pending, while
    // acceptedFindingId and decidedAt may stay NULL.
    EXPECT_THAT(columns(queue, QStringLiteral("synthesis_candidate")),
                ElementsAre("id TEXT NOT NULL PK", "researchQuestionId TEXT NOT NULL", "claim TEXT NOT NULL",
                            "uncertainty TEXT NOT NULL", "evidenceLinksJSON TEXT NOT NULL", "model TEXT NOT NULL",
                            "promptHash TEXT NOT NULL", "rawResponse TEXT NOT NULL",
                            "status TEXT NOT NULL DEFAULT 'pending'", "decisionNote TEXT NOT NULL DEFAULT ''",
                            "acceptedFindingId TEXT", "createdAt DATETIME NOT NULL", "decidedAt DATETIME"));
}

TEST_F(BrevaneSchemaTest, triggersAreStoredWithTheirExactText)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    BrevaneSchema::migrator().migrate(queue);
    // SQLite keeps the body of a CREATE TRIGGER statement as it was written, so even a change of
    // indentation in the migration makes this comparison fail.
    const QString stored = queue.read([](SqliteConnection &db) {
        SqliteStatement select
            = db.prepare("SELECT sql FROM sqlite_master WHERE name = 'clear_synthesis_candidate_after_finding_delete'");
        select.step();
        return select.text(0);
    });
    EXPECT_EQ(stored,
              QStringLiteral("CREATE TRIGGER clear_synthesis_candidate_after_finding_delete\n"
                             "    AFTER DELETE ON finding\n"
                             "    BEGIN\n"
                             "        UPDATE synthesis_candidate\n"
                             "        SET acceptedFindingId = NULL\n"
                             "        WHERE acceptedFindingId = OLD.id;\n"
                             "    END"));
}

TEST_F(BrevaneSchemaTest, reopeningAMigratedFileChangesNothingAndForeignNamesAreIgnored)
{
    {
        // The inner block closes this queue, so the second one really opens an existing file.
        DatabaseQueue queue(m_path);
        unsynced(queue);
        BrevaneSchema::migrator().migrate(queue);
        queue.write([](SqliteConnection &db) {
            db.execute("INSERT INTO schema_migration (identifier) VALUES ('v99_from_a_newer_build')");
        });
    }
    DatabaseQueue queue(m_path);
    unsynced(queue);
    // SQLite raises schema_version whenever the schema changes, so an equal value after the second
    // run shows that no table, index or trigger was created again.
    const qint64 schemaVersionBefore = scalar(queue, "PRAGMA schema_version");
    const DatabaseMigrator migrator = BrevaneSchema::migrator();
    migrator.migrate(queue);
    EXPECT_EQ(scalar(queue, "PRAGMA schema_version"), schemaVersionBefore);
    EXPECT_EQ(migrator.appliedIdentifiers(queue), migrator.identifiers());
    // The 13 known migrations plus the planted row make 14. The unknown name stays in the table,
    // yet appliedIdentifiers leaves it out, since its result equals the migrator's own list.
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM schema_migration"), 14);
}

// A file left at "v2_coding" by an early build: coding then always covered the whole line.
TEST_F(BrevaneSchemaTest, codedRangesAreBackFilledFromTheSegmentTextInUserPerceivedCharacters)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    const DatabaseMigrator migrator = BrevaneSchema::migrator();
    // Stopping here leaves code_assignment without its range columns, so the rows below get their
    // ranges from the later migration and not from the insert.
    migrator.migrate(queue, QStringLiteral("v2_coding"));
    queue.write([](SqliteConnection &db) {
        SqliteStatement segment
            = db.prepare("INSERT INTO segment VALUES (?, 'R', NULL, 0, 1, ?, 0, '[]', 0, '2024-01-01 00:00:00.000', "
                         "'2024-01-01 00:00:00.000')");
        // "Cafe" with a combining accent, a space and a family emoji of seven code points: 6 characters.
        segment.bind(1, QStringLiteral("S1"))
            .bind(2, QStringLiteral("Cafe\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"));
        segment.execute();
        // SQLite takes new bindings only once a statement that has run is reset.
        segment.reset();
        segment.bind(1, QStringLiteral("S2")).bind(2, QString());
        segment.execute();
        SqliteStatement assignment
            = db.prepare("INSERT INTO code_assignment VALUES (?, ?, 'C', 'manual', 'accepted', NULL, "
                         "'2024-01-01 00:00:00.000', '2024-01-01 00:00:00.000')");
        // A3 names a segment that does not exist. The insert succeeds because no foreign key is
        // enforced, and the migration has to cope with such a row.
        for (const auto &[id, segmentId] : { std::pair { "A1", "S1" }, { "A2", "S2" }, { "A3", "GONE" } }) {
            assignment.bind(1, QByteArray(id)).bind(2, QByteArray(segmentId));
            assignment.execute();
            assignment.reset();
        }
    });

    migrator.migrate(queue);

    const QStringList ranges = queue.read([](SqliteConnection &db) {
        SqliteStatement select = db.prepare("SELECT id, rangeStart, rangeEnd FROM code_assignment ORDER BY id");
        QStringList found;
        while (select.step())
            found.append(QStringLiteral("%1 %2..%3").arg(select.text(0)).arg(select.integer(1)).arg(select.integer(2)));
        return found;
    });
    // A1 counts C, a, f, the accented e, the space and the family emoji as one each, giving 0..6.
    // Counting UTF-16 units would give 17: five for the word with its accent, one space, and
    // eleven for four surrogate pairs and three joiners. An empty text and a missing segment both
    // end at 0..0.
    EXPECT_THAT(ranges, ElementsAre("A1 0..6", "A2 0..0", "A3 0..0"));
}

TEST_F(BrevaneSchemaTest, triggersCascadeAndDefaultsFillOmittedColumns)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    BrevaneSchema::migrator().migrate(queue);
    queue.write([](SqliteConnection &db) {
        db.execute(
            "INSERT INTO code_assignment (id, segmentId, codeId, source, status, createdAt, updatedAt) "
            "VALUES ('A', 'S', 'C', 'manual', 'accepted', 'x', 'x'), ('B', 'S', 'C', 'manual', 'accepted', 'x', 'x')");
        // E1 and E2 cite assignment A, E3 cites B. F1 and F2 have no rows yet, which the schema
        // accepts, and role is omitted so that its default applies.
        db.execute("INSERT INTO finding_evidence (id, findingId, assignmentId, note, createdAt) "
                   "VALUES ('E1', 'F1', 'A', '', 'x'), ('E2', 'F2', 'A', '', 'x'), ('E3', 'F1', 'B', '', 'x')");
        db.execute("INSERT INTO synthesis_candidate (id, researchQuestionId, claim, uncertainty, evidenceLinksJSON, "
                   "model, promptHash, rawResponse, acceptedFindingId, createdAt) "
                   "VALUES ('K1', 'Q', '', '', '[]', '', '', '', 'F1', 'x'), ('K2', 'Q', '', '', '[]', '', '', '', "
                   "'F2', 'x')");
    });
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM code_assignment WHERE rangeStart = 0 AND rangeEnd = 0"), 2);
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM finding_evidence WHERE role = 'supports'"), 3);
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM synthesis_candidate WHERE status = 'pending' AND decisionNote = ''"),
              2);

    queue.write([](SqliteConnection &db) {
        db.execute("DELETE FROM code_assignment WHERE id = 'A'");
        // The trigger runs per deleted row, so F1 must exist before its deletion can clear K1's
        // acceptedFindingId.
        db.execute("INSERT INTO finding (id, title, claim, status, createdAt, updatedAt) VALUES ('F1', '', '', "
                   "'developing', 'x', 'x')");
        db.execute("DELETE FROM finding WHERE id = 'F1'");
    });
    // Deleting A took E1 and E2. E3 survives although it names the deleted F1, because this
    // schema's evidence trigger follows assignments and not findings.
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM finding_evidence"), 1);
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM finding_evidence WHERE id = 'E3'"), 1);
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM synthesis_candidate WHERE acceptedFindingId IS NULL"), 1);
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM synthesis_candidate WHERE id = 'K2' AND acceptedFindingId = 'F2'"),
              1);
}

TEST_F(BrevaneSchemaTest, aSecondLinkOfOneFindingToOneAssignmentIsRefused)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    BrevaneSchema::migrator().migrate(queue);
    const auto insertLink = [&](const char *id) {
        queue.write([&](SqliteConnection &db) {
            // The ids differ between calls while finding and assignment stay the same, so only the
            // repeated pair can cause the refusal.
            SqliteStatement insert = db.prepare("INSERT INTO finding_evidence (id, findingId, assignmentId, note, "
                                                "createdAt) VALUES (?, 'F', 'A', '', 'x')");
            insert.bind(1, QByteArray(id));
            insert.execute();
        });
    };
    insertLink("E1");
    try {
        insertLink("E2");
        FAIL() << "the pair was accepted twice";
    } catch (const SqliteError &error) {
        // Tells the expected refusal from other SQLite errors, such as a misspelled column.
        EXPECT_TRUE(error.isConstraintViolation());
    }
    EXPECT_EQ(scalar(queue, "SELECT count(*) FROM finding_evidence"), 1);
}

TEST_F(BrevaneSchemaTest, aFailingMigrationKeepsTheOnesBeforeIt)
{
    DatabaseQueue queue(m_path);
    unsynced(queue);
    // A stray table of the name a later migration creates makes that migration fail part-way.
    queue.write([](SqliteConnection &db) { db.execute("CREATE TABLE interview_profile (x)"); });
    const DatabaseMigrator migrator = BrevaneSchema::migrator();
    EXPECT_THROW(migrator.migrate(queue), SqliteError);
    // The clash comes in the seventh migration, v7_interview_profiles, so the six before it remain
    // recorded. This holds only if they are committed separately from the failing one; a single
    // transaction around the whole run would leave none.
    EXPECT_EQ(migrator.appliedIdentifiers(queue).size(), 6);
    EXPECT_EQ(migrator.appliedIdentifiers(queue).last(), QStringLiteral("v6_evidence_roles"));
}

} // namespace
