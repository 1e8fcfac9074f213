// BrevaneDatabase: reads for Research Home, the window and the exports. Each counts or reads what one of them
// shows, in one transaction, never a line's word timings.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "FindingRecord.h"
#include "LineRow.h"
#include "ResearchQuestionRecord.h"
#include "RowReader.h"

#include <BrevaneModel/InterviewAttribute.h>

#include <QHash>

namespace {

using Findings = RecordTable<FindingRecord>;
using Questions = RecordTable<ResearchQuestionRecord>;

// Every column of an assignment, in CodeAssignmentRecord's order, with the table aliased as "a".
QByteArray assignmentColumns()
{
    // For a column named id this adds "a"."id". The alias is needed because the segment table
    // joined beside it also has an id, and a bare name would be ambiguous.
    QByteArray columns;
    for (const char *column : CodeAssignmentRecord::columns) {
        if (!columns.isEmpty())
            columns += ", ";
        columns += QByteArray(R"("a".")") + column + '"';
    }
    return columns;
}

// Expects a query that yields one number in its first column. An aggregate count without GROUP BY
// gives one row even for an empty table, so the result of step is not tested.
qint64 countOf(SqliteConnection &db, const char *sql)
{
    SqliteStatement statement = db.prepare(sql);
    statement.step();
    return statement.integer(0);
}

// The profiles are counted by reading their lists: one that cannot be read fails the count, as any read would.
qint64 countProfiles(SqliteConnection &db)
{
    SqliteStatement statement = db.prepare(R"(SELECT "attributesJSON" FROM "interview_profile")");
    qint64 count = 0;
    while (statement.step()) {
        RowReader row(statement, "interview_profile");
        // The decoded list is dropped; the call is here so that an unreadable list stops the
        // count.
        row.json(&InterviewAttribute::decodeList);
        ++count;
    }
    return count;
}

// The memos newest first: their number and the heading of the first, each memo's case list read as above.
void readMemos(SqliteConnection &db, ResearchOverview &overview)
{
    SqliteStatement statement = db.prepare(R"(SELECT "id", "title", "kind", "updatedAt", "caseIdsJSON"
        FROM "research_memo" ORDER BY "updatedAt" DESC)");
    while (statement.step()) {
        RowReader row(statement, "research_memo");
        MemoHeading heading;
        heading.id = row.uuid();
        heading.title = row.text();
        heading.kind = row.enumeration<ResearchMemo::Kind>();
        heading.updatedAt = row.date();
        row.json(&ResearchMemo::decodeCaseIds);
        // Rows arrive newest first, so the first heading is kept and later ones only add to the
        // count. With no memos the heading stays empty.
        if (!overview.latestMemo)
            overview.latestMemo = heading;
        ++overview.memoCount;
    }
}

// Fills in the tallies of the given findings with two grouped queries, one for links by role and
// one for recordings reached. A finding without links appears in neither result and keeps the
// counts it came with.
void countEvidence(SqliteConnection &db, QList<FindingEvidenceTally> &findings)
{
    // The map points into the caller's list, which must not grow or be copied on write while the
    // map is in use. Looping over the non-const list detaches it before the first address is
    // taken.
    QHash<QUuid, FindingEvidenceTally *> byId;
    byId.reserve(findings.size());
    for (FindingEvidenceTally &tally : findings)
        byId.insert(tally.finding.id, &tally);

    SqliteStatement roles = db.prepare(R"(SELECT "findingId", "role", count(*) FROM "finding_evidence"
        GROUP BY "findingId", "role")");
    while (roles.step()) {
        RowReader row(roles, "finding_evidence");
        // All three columns are read before a row is skipped, so a link to a finding outside the
        // list still has its role decoded.
        FindingEvidenceTally *tally = byId.value(row.uuid());
        const FindingEvidence::Role role = row.enumeration<FindingEvidence::Role>();
        const int count = int(row.integer());
        if (!tally)
            continue;
        // Each finding and role pair is one row. Rows of supports 3 and context 1 for one finding
        // give it 3 and 1, and leave its complications unchanged.
        switch (role) {
        case FindingEvidence::Role::supports:
            tally->supportCount += count;
            break;
        case FindingEvidence::Role::complicates:
            tally->complicationCount += count;
            break;
        case FindingEvidence::Role::context:
            tally->contextCount += count;
            break;
        }
    }

    // Only links whose excerpt and line are both still stored reach an interview.
    SqliteStatement reached = db.prepare(R"(SELECT "e"."findingId", count(DISTINCT "line"."recordingId")
        FROM "finding_evidence" AS "e"
        JOIN "code_assignment" AS "a" ON "a"."id" = "e"."assignmentId"
        JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId"
        GROUP BY "e"."findingId")");
    // DISTINCT counts a recording once per finding: five links into two interviews give 2.
    while (reached.step()) {
        RowReader row(reached, "finding_evidence");
        if (FindingEvidenceTally *tally = byId.value(row.uuid()))
            tally->reachedRecordingCount = int(row.integer());
    }
}

// Reads lines in the order the statement yields them. The statement must select exactly the
// columns LineRow reads, with its parameters already bound.
QList<Segment> readLines(SqliteStatement &statement)
{
    QList<Segment> lines;
    while (statement.step()) {
        RowReader row(statement, "segment");
        lines.append(LineRow::read(row));
    }
    return lines;
}

} // namespace

// Gathers all the numbers and headings in a single read, so they describe the same state of the
// store and agree with one another.
ResearchOverview BrevaneDatabase::fetchResearchOverview() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        ResearchOverview overview;
        overview.recordingCount = countOf(db, R"(SELECT count(*) FROM "recording")");
        overview.segmentCount = countOf(db, R"(SELECT count(*) FROM "segment")");
        overview.codeCount = countOf(db, R"(SELECT count(*) FROM "code")");
        // Counts by status alone, so an accepted assignment is included even if its line or code
        // is no longer stored.
        overview.acceptedExcerptCount
            = countOf(db, R"(SELECT count(*) FROM "code_assignment" WHERE "status" = 'accepted')");
        overview.profileCount = countProfiles(db);
        readMemos(db, overview);
        for (const Finding &finding : Findings::fetch(db, R"(ORDER BY "updatedAt" DESC)"))
            overview.findings.append(FindingEvidenceTally { finding });
        // Must follow the loop above: it keeps pointers to the list's elements, and appending
        // later could move them.
        countEvidence(db, overview.findings);
        overview.researchQuestions = Questions::fetch(db, R"(ORDER BY "createdAt" ASC)");
        return overview;
    });
}

// Counts assignments for each combination of code, status, recording and speaker. Callers add up
// the rows for a coarser total, such as all accepted uses of one code.
QList<CodingTally> BrevaneDatabase::fetchCodingTallies() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        // The left join keeps assignments whose line is gone. SQL groups nulls together, so for
        // one code and status they form one row without recording or speaker.
        SqliteStatement statement
            = db.prepare(R"(SELECT "a"."codeId", "a"."status", "line"."recordingId", "line"."speakerId", count(*)
                FROM "code_assignment" AS "a" LEFT JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId"
                GROUP BY "a"."codeId", "a"."status", "line"."recordingId", "line"."speakerId")");
        QList<CodingTally> tallies;
        while (statement.step()) {
            RowReader row(statement, "code_assignment");
            CodingTally tally;
            tally.codeId = row.uuid();
            tally.status = row.enumeration<CodeAssignmentStatus>();
            tally.recordingId = row.optionalUuid();
            tally.speakerId = row.optionalUuid();
            tally.count = row.integer();
            tallies.append(tally);
        }
        return tallies;
    });
}

// Returns at most limit accepted excerpts whose line and code are both still stored. These
// conditions apply before the limit, so an incomplete excerpt does not use up a place.
QList<Excerpt> BrevaneDatabase::fetchFirstAcceptedExcerpts(int limit) const
{
    return m_dbQueue->read([limit](SqliteConnection &db) {
        // Stored order is rowid order, the order a whole-table read gives.
        SqliteStatement statement
            = db.prepare("SELECT " + assignmentColumns() + ", " + LineRow::columns + R"( FROM "code_assignment" AS "a"
                JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId"
                WHERE "a"."status" = 'accepted' AND EXISTS (SELECT 1 FROM "code" WHERE "code"."id" = "a"."codeId")
                ORDER BY "a"."rowid" LIMIT ?)");
        // SQLite reads a negative limit as no limit, and zero gives an empty list.
        statement.bind(1, limit);
        QList<Excerpt> excerpts;
        while (statement.step()) {
            RowReader row(statement, "code_assignment");
            Excerpt excerpt = LineRow::readExcerpt(row);
            excerpts.append(excerpt);
        }
        return excerpts;
    });
}

// Reads the lines of one recording, or of all recordings when no id is given, with each
// recording's lines together in transcript order.
QList<Segment> BrevaneDatabase::fetchTranscriptLines(const std::optional<QUuid> &recordingId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QByteArray sql = QByteArray("SELECT ") + LineRow::columns + R"( FROM "segment" AS "line")";
        // The placeholder is added under the same condition as the bind below; the two must stay
        // in step, since binding a parameter the statement lacks is an error in SQLite.
        if (recordingId)
            sql += R"( WHERE "line"."recordingId" = ?)";
        sql += R"( ORDER BY "line"."recordingId", "line"."orderIndex")";
        SqliteStatement statement = db.prepare(sql);
        if (recordingId)
            statement.bind(1, ColumnText::uuid(*recordingId));
        return readLines(statement);
    });
}

// Returns each line that has at least one assignment, whatever its status.
QList<Segment> BrevaneDatabase::fetchCodedLines() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        // IN tests for membership, so a line with three codes is returned once; a join would
        // return it three times.
        SqliteStatement statement = db.prepare(QByteArray("SELECT ") + LineRow::columns + R"( FROM "segment" AS "line"
                WHERE "line"."id" IN (SELECT "segmentId" FROM "code_assignment")
                ORDER BY "line"."recordingId", "line"."orderIndex")");
        return readLines(statement);
    });
}

qint64 BrevaneDatabase::countSegments() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return countOf(db, R"(SELECT count(*) FROM "segment")"); });
}
