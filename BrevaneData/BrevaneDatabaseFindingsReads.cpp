// BrevaneDatabase: reads for the findings screen, the evidence picker and the evidence review queue. Each reads
// what those screens show, never a line's word timings, in one transaction.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "LineRow.h"
#include "RowReader.h"

#include <algorithm>
#include <tuple>

namespace {

// Accepted excerpts with their lines that no evidence link cites: no link at all, or, given a finding, no link of
// that finding. The assignment index on evidence makes the test one lookup per excerpt.
QList<Excerpt> readUncitedExcerpts(SqliteConnection &db, const std::optional<QUuid> &findingId)
{
    QByteArray sql = QByteArray(R"(SELECT "a"."id", "a"."segmentId", "a"."codeId", "a"."source", "a"."status",
        "a"."aiRationale", "a"."rangeStart", "a"."rangeEnd", "a"."createdAt", "a"."updatedAt", )")
        + LineRow::columns + R"( FROM "code_assignment" AS "a" JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId"
        WHERE "a"."status" = 'accepted' AND NOT EXISTS (SELECT 1 FROM "finding_evidence" AS "link"
            WHERE "link"."assignmentId" = "a"."id")";
    sql += findingId ? R"( AND "link"."findingId" = ?))" : ")";
    SqliteStatement statement = db.prepare(sql);
    if (findingId)
        statement.bind(1, ColumnText::uuid(*findingId));
    QList<Excerpt> excerpts;
    while (statement.step()) {
        RowReader row(statement, "code_assignment");
        Excerpt excerpt = LineRow::readExcerpt(row);
        excerpts.append(std::move(excerpt));
    }
    // The order every excerpt read gives: by recording, line, then when coded.
    std::sort(excerpts.begin(), excerpts.end(), [](const Excerpt &left, const Excerpt &right) {
        return std::tie(left.line.recordingId, left.line.orderIndex, left.assignment.createdAt, left.assignment.id)
            < std::tie(right.line.recordingId, right.line.orderIndex, right.assignment.createdAt, right.assignment.id);
    });
    return excerpts;
}

} // namespace

QList<Excerpt> BrevaneDatabase::fetchUnlinkedExcerpts() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return readUncitedExcerpts(db, std::nullopt); });
}

QList<Excerpt> BrevaneDatabase::fetchAttachableExcerpts(const QUuid &findingId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return readUncitedExcerpts(db, findingId); });
}

qint64 BrevaneDatabase::countAcceptedExcerpts() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        CachedStatement count = db.cached(R"(SELECT count(*) FROM "code_assignment" AS "a"
            JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId" WHERE "a"."status" = 'accepted')");
        count->step();
        return count->integer(0);
    });
}
