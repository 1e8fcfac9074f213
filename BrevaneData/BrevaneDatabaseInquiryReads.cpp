// BrevaneDatabase: reads for research questions, synthesis and memos. Each reads what its screen shows, never a
// line's word timings, in one transaction.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "FindingEvidenceRecord.h"
#include "FindingRecord.h"
#include "LineRow.h"

#include <algorithm>

namespace {

using Findings = RecordTable<FindingRecord>;

} // namespace

// Counts findings and evidence links for each question in one grouped query. A question without
// findings has no entry, so callers must read a missing key as zero.
QHash<QUuid, QuestionThreadCounts> BrevaneDatabase::fetchQuestionThreadCounts() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        QHash<QUuid, QuestionThreadCounts> counts;
        // The join repeats a finding once per link, hence DISTINCT. One finding with 3 links and
        // one with none make 4 rows: DISTINCT counts 2 findings, and COUNT on the link id skips
        // the null and gives 3.
        CachedStatement statement = db.cached(R"(SELECT "f"."researchQuestionId", COUNT(DISTINCT "f"."id"),
                COUNT("e"."id")
            FROM "finding" AS "f" LEFT JOIN "finding_evidence" AS "e" ON "e"."findingId" = "f"."id"
            WHERE "f"."researchQuestionId" IS NOT NULL GROUP BY "f"."researchQuestionId")");
        while (statement->step()) {
            RowReader row(*statement, "finding");
            const QUuid questionId = row.uuid();
            const int findingCount = int(row.integer());
            counts.insert(questionId, QuestionThreadCounts { findingCount, int(row.integer()) });
        }
        return counts;
    });
}

// Loads a question's findings, most recently updated first, and their evidence in matching order,
// along with the number of all stored recordings.
QuestionThread BrevaneDatabase::fetchQuestionThread(const QUuid &questionId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QuestionThread thread;
        thread.findings
            = Findings::fetch(db, R"(WHERE "researchQuestionId" = ? ORDER BY "updatedAt" DESC)", questionId);

        // The left joins keep a link whose assignment or line is no longer stored; inner joins
        // would drop it from the thread.
        CachedStatement statement = db.cached(QByteArray(R"(SELECT "e"."id", "e"."findingId", "e"."assignmentId",
                "e"."role", "e"."note", "e"."createdAt", "a"."id", "a"."segmentId", "a"."codeId", "a"."source",
                "a"."status", "a"."aiRationale", "a"."rangeStart", "a"."rangeEnd", "a"."createdAt", "a"."updatedAt", )")
                                              + LineRow::columns + R"( FROM "finding_evidence" AS "e"
            JOIN "finding" AS "f" ON "f"."id" = "e"."findingId"
            LEFT JOIN "code_assignment" AS "a" ON "a"."id" = "e"."assignmentId"
            LEFT JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId"
            WHERE "f"."researchQuestionId" = ? ORDER BY "e"."createdAt" ASC)");
        statement->bind(1, ColumnText::uuid(questionId));
        // Columns count from zero: the link takes 0 to 5, the assignment 6 to 15, and the line
        // starts at 16. Both numbers must change with the SELECT list.
        constexpr int assignmentColumn = 6;
        constexpr int lineColumn = 16;
        while (statement->step()) {
            RowReader row(*statement, "finding_evidence");
            ThreadEvidence evidence { FindingEvidenceRecord::read(row), std::nullopt };
            // Both parts must be present before they are decoded; otherwise the link is kept
            // without an excerpt. Reading the link first leaves the row reader at the assignment's
            // columns.
            if (!statement->isNull(assignmentColumn) && !statement->isNull(lineColumn)) {
                Excerpt excerpt = LineRow::readExcerpt(row);
                evidence.excerpt = std::move(excerpt);
            }
            thread.evidence.append(std::move(evidence));
        }
        // By finding in the findings' order; within a finding the links stay oldest first.
        QHash<QUuid, qsizetype> position;
        // Both queries select by the same question in one transaction, so a link's finding has a
        // position here and the lookup below does not fall back to zero.
        for (qsizetype index = 0; index < thread.findings.size(); ++index)
            position.insert(thread.findings[index].id, index);
        std::stable_sort(thread.evidence.begin(), thread.evidence.end(),
                         [&](const ThreadEvidence &left, const ThreadEvidence &right) {
                             return position.value(left.link.findingId) < position.value(right.link.findingId);
                         });

        CachedStatement recordings = db.cached(R"(SELECT COUNT(*) FROM "recording")");
        if (recordings->step())
            thread.recordingCount = recordings->integer(0);
        return thread;
    });
}
