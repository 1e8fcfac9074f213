// BrevaneDatabase: narrow reads for the analysis screens. Each reads what a screen shows, never a line's word
// timings, in one transaction.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "FindingEvidenceRecord.h"
#include "LineRow.h"
#include "RowReader.h"
#include "SqlList.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

using Evidence = RecordTable<FindingEvidenceRecord>;

// A set has no fixed order, so the ids are sorted to make the chunks, and the statements built
// from them, the same on every run.
QList<QUuid> sorted(const QSet<QUuid> &ids)
{
    QList<QUuid> list(ids.cbegin(), ids.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// Runs `body(chunk)` for the ids in chunks a statement can bind, or once with no chunk when there is no list.
void forEachChunkOf(const std::optional<QSet<QUuid>> &ids, const std::function<void(const QList<QUuid> *)> &body)
{
    // No list means no restriction by id, which the null chunk tells the body.
    if (!ids) {
        body(nullptr);
        return;
    }
    // An empty set asks for nothing, so the body never runs and the caller's result stays empty.
    // Treating it like a missing list would return every row instead.
    if (ids->isEmpty())
        return;
    SqlList::forEachChunk(sorted(*ids), [&](const QList<QUuid> &chunk) { body(&chunk); });
}

} // namespace

// Reads excerpts that match every filter set in the query. Rows are gathered chunk by chunk, so
// the order is settled by the sort at the end and not by SQL.
QList<Excerpt> BrevaneDatabase::fetchExcerpts(const ExcerptQuery &query) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QList<Excerpt> excerpts;
        // One list of identifiers binds at a time; the other, if any, is filtered here.
        const bool byCode = query.codeIds.has_value();
        // The code list is bound when both lists are given. With neither list this is empty, and
        // one statement runs without an id condition.
        const std::optional<QSet<QUuid>> &bound = byCode ? query.codeIds : query.assignmentIds;
        forEachChunkOf(bound, [&](const QList<QUuid> *chunk) {
            // The ten assignment columns come first and the line's columns after them, because
            // LineRow::readExcerpt takes both from the same row. Keep this order when changing the
            // list.
            QByteArray sql = QByteArray(R"(SELECT "a"."id", "a"."segmentId", "a"."codeId", "a"."source", "a"."status",
                "a"."aiRationale", "a"."rangeStart", "a"."rangeEnd", "a"."createdAt", "a"."updatedAt", )")
                + LineRow::columns
                + R"( FROM "code_assignment" AS "a" JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId"
                WHERE 1)";
            if (query.acceptedOnly)
                sql += R"( AND "a"."status" = 'accepted')";
            if (chunk)
                sql += (byCode ? R"( AND "a"."codeId" IN ()" : R"( AND "a"."id" IN ()")
                    + SqlList::placeholders(chunk->size()) + ")";
            if (query.recordingId)
                sql += R"( AND "line"."recordingId" = ?)";
            SqliteStatement statement = db.prepare(sql);
            // Parameters are numbered in the order the conditions were added. With a chunk of 3
            // ids they take 1 to 3 and the recording takes 4; without a chunk the recording takes
            // 1.
            int parameter = 1;
            if (chunk) {
                SqlList::bindIdentifiers(statement, parameter, *chunk);
                parameter += int(chunk->size());
            }
            if (query.recordingId)
                statement.bind(parameter, ColumnText::uuid(*query.recordingId));
            while (statement.step()) {
                RowReader row(statement, "code_assignment");
                Excerpt excerpt = LineRow::readExcerpt(row);
                // Reached with both lists present: SQL matched the code, and this drops
                // assignments outside the second list.
                if (byCode && query.assignmentIds && !query.assignmentIds->contains(excerpt.assignment.id))
                    continue;
                excerpts.append(excerpt);
            }
        });
        // The store's own order, whatever the chunks: by recording, line, then when coded.
        std::sort(excerpts.begin(), excerpts.end(), [](const Excerpt &left, const Excerpt &right) {
            // The id comes last so that assignments on one line with equal times still have a
            // fixed order, which std::sort alone would not keep.
            return std::tie(left.line.recordingId, left.line.orderIndex, left.assignment.createdAt, left.assignment.id)
                < std::tie(right.line.recordingId, right.line.orderIndex, right.assignment.createdAt,
                           right.assignment.id);
        });
        return excerpts;
    });
}

// Returns the stored lines among the given ids; an id with no row adds nothing. The result follows
// recording and line order, not the order of the ids passed in.
QList<Segment> BrevaneDatabase::fetchLines(const QList<QUuid> &segmentIds) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QList<Segment> lines;
        SqlList::forEachChunk(segmentIds, [&](const QList<QUuid> &chunk) {
            SqliteStatement statement = db.prepare(QByteArray("SELECT ") + LineRow::columns
                                                   + R"( FROM "segment" AS "line" WHERE "line"."id" IN ()"
                                                   + SqlList::placeholders(chunk.size()) + ")");
            SqlList::bindIdentifiers(statement, 1, chunk);
            while (statement.step()) {
                RowReader row(statement, "segment");
                lines.append(LineRow::read(row));
            }
        });
        std::sort(lines.begin(), lines.end(), [](const Segment &left, const Segment &right) {
            return std::tie(left.recordingId, left.orderIndex) < std::tie(right.recordingId, right.orderIndex);
        });
        return lines;
    });
}

// Looks up each line's place, then its nearest neighbours in the same recording. A line that is
// not stored gets no entry, while a first or last line gets an entry with that side empty.
QHash<QUuid, SegmentContext> BrevaneDatabase::fetchLineContexts(const QList<QUuid> &segmentIds) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QHash<QUuid, SegmentContext> contexts;
        // Numbers may skip after edits, so the neighbours are the nearest lines on either side, not index ± 1.
        CachedStatement place = db.cached(R"(SELECT "recordingId", "orderIndex" FROM "segment" WHERE "id" = ?)");
        // Descending order makes the single row the closest lower number. With lines numbered 1, 4
        // and 9, the line before 9 is 4; ascending order would give 1.
        CachedStatement before = db.cached(QByteArray("SELECT ") + LineRow::columns
                                           + R"( FROM "segment" AS "line" WHERE "line"."recordingId" = ?
                AND "line"."orderIndex" < ? ORDER BY "line"."orderIndex" DESC LIMIT 1)");
        CachedStatement after = db.cached(QByteArray("SELECT ") + LineRow::columns
                                          + R"( FROM "segment" AS "line" WHERE "line"."recordingId" = ?
                AND "line"."orderIndex" > ? ORDER BY "line"."orderIndex" LIMIT 1)");
        const auto neighbour = [](CachedStatement &statement, const QByteArray &recordingId, qint64 orderIndex) {
            // The statement is shared by all turns of the loop, and SQLite refuses new bindings on
            // a statement that has been stepped and not reset.
            statement->reset();
            statement->bind(1, recordingId).bind(2, orderIndex);
            if (!statement->step())
                return std::optional<Segment>();
            RowReader row(*statement, "segment");
            return std::optional<Segment>(LineRow::read(row));
        };
        for (const QUuid &segmentId : segmentIds) {
            place->reset();
            place->bind(1, ColumnText::uuid(segmentId));
            if (!place->step())
                continue;
            // QByteArray copies the bytes, so the id no longer depends on the row of the place
            // statement. It stays in its stored text form and is bound back as it was read.
            const QByteArray recordingId(place->utf8(0).data(), qsizetype(place->utf8(0).size()));
            const qint64 orderIndex = place->integer(1);
            contexts.insert(segmentId,
                            SegmentContext { neighbour(before, recordingId, orderIndex),
                                             neighbour(after, recordingId, orderIndex) });
        }
        return contexts;
    });
}

// Sorting by finding id puts a finding's links next to each other, oldest first within it. The
// order of the findings themselves carries no meaning.
QList<FindingEvidence> BrevaneDatabase::fetchAllEvidence() const
{
    return m_dbQueue->read(
        [](SqliteConnection &db) { return Evidence::fetch(db, R"(ORDER BY "findingId", "createdAt" ASC)"); });
}
