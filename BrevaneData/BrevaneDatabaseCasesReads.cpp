// BrevaneDatabase: reads for case comparison and interview profiles. Evidence comes placed in its interview by
// one join, so reading a finding or a question across every interview needs no line, no word timing and no other
// excerpt of the study.
#include "BrevaneDatabase.h"

#include "FindingEvidenceRecord.h"
#include "InterviewProfileRecord.h"
#include "RowReader.h"
#include "SqlList.h"

#include <algorithm>
#include <tuple>

namespace {

using Profiles = RecordTable<InterviewProfileRecord>;

// The link's own columns first, in the order FindingEvidenceRecord reads them, then where its excerpt lies.
constexpr const char *caseEvidenceSelect = R"(SELECT "e"."id", "e"."findingId", "e"."assignmentId", "e"."role",
    "e"."note", "e"."createdAt", "a"."status", "a"."segmentId", "line"."recordingId"
    FROM "finding_evidence" AS "e"
    LEFT JOIN "code_assignment" AS "a" ON "a"."id" = "e"."assignmentId"
    LEFT JOIN "segment" AS "line" ON "line"."id" = "a"."segmentId")";

// Ties of creation time keep the order the links were made in.
constexpr const char *caseEvidenceOrder = R"( ORDER BY "e"."findingId", "e"."createdAt", "e"."rowid")";

QList<CaseEvidence> readAll(SqliteStatement &statement)
{
    // The column of the excerpt's status, after the link's six.
    constexpr int statusColumn = 6;
    QList<CaseEvidence> links;
    while (statement.step()) {
        RowReader row(statement, "finding_evidence");
        CaseEvidence evidence;
        evidence.link = FindingEvidenceRecord::read(row);
        if (statement.isNull(statusColumn))
            row.optionalText();
        else
            evidence.excerptStatus = row.enumeration<CodeAssignmentStatus>();
        evidence.segmentId = row.optionalUuid();
        evidence.recordingId = row.optionalUuid();
        links.append(evidence);
    }
    return links;
}

} // namespace

QList<CaseEvidence> BrevaneDatabase::fetchCaseEvidence() const
{
    return m_dbQueue->read([](SqliteConnection &db) {
        CachedStatement statement = db.cached(QByteArray(caseEvidenceSelect) + caseEvidenceOrder);
        return readAll(*statement);
    });
}

QList<CaseEvidence> BrevaneDatabase::fetchCaseEvidence(const QSet<QUuid> &linkIds) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QList<CaseEvidence> links;
        SqlList::forEachChunk(QList<QUuid>(linkIds.cbegin(), linkIds.cend()), [&](const QList<QUuid> &chunk) {
            SqliteStatement statement = db.prepare(QByteArray(caseEvidenceSelect) + R"( WHERE "e"."id" IN ()"
                                                   + SqlList::placeholders(chunk.size()) + ")" + caseEvidenceOrder);
            SqlList::bindIdentifiers(statement, 1, chunk);
            links.append(readAll(statement));
        });
        // Rows of several statements into one order; equal times keep the order one statement gave them.
        std::stable_sort(links.begin(), links.end(), [](const CaseEvidence &left, const CaseEvidence &right) {
            return std::tie(left.link.findingId, left.link.createdAt)
                < std::tie(right.link.findingId, right.link.createdAt);
        });
        return links;
    });
}

QList<InterviewProfile> BrevaneDatabase::fetchInterviewProfiles(const QSet<QUuid> &recordingIds) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        QList<InterviewProfile> profiles;
        SqlList::forEachChunk(QList<QUuid>(recordingIds.cbegin(), recordingIds.cend()), [&](const QList<QUuid> &chunk) {
            SqliteStatement statement = db.prepare(Profiles::selectSql() + R"( WHERE "recordingId" IN ()"
                                                   + SqlList::placeholders(chunk.size()) + ")");
            SqlList::bindIdentifiers(statement, 1, chunk);
            while (statement.step()) {
                RowReader row(statement, InterviewProfileRecord::table);
                profiles.append(InterviewProfileRecord::read(row));
            }
        });
        return profiles;
    });
}
