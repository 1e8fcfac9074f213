// BrevaneDatabase: findings with their evidence, interview profiles, memos and research questions.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "FindingError.h"
#include "FindingEvidenceRecord.h"
#include "FindingRecord.h"
#include "InterviewProfileRecord.h"
#include "ResearchMemoRecord.h"
#include "ResearchQuestionRecord.h"

#include <BrevaneModel/StoredForm.h>

namespace {

using Findings = RecordTable<FindingRecord>;
using Evidence = RecordTable<FindingEvidenceRecord>;
using Profiles = RecordTable<InterviewProfileRecord>;
using Memos = RecordTable<ResearchMemoRecord>;
using Questions = RecordTable<ResearchQuestionRecord>;

// The stored row of `Table` as `change` leaves it, read and written in one transaction; none (changing nothing)
// when no such row is stored.
template<typename Table, typename Row>
std::optional<Row> changeStored(DatabaseQueue &queue, const QUuid &id, const std::function<void(Row &row)> &change)
{
    // The whole exchange sits in one write transaction, so no other writer can store a value
    // between the read and the update. `change` runs while that transaction holds the serial
    // connection, so it must work on the row alone and call no operation of the store.
    return queue.write([&](SqliteConnection &db) -> std::optional<Row> {
        std::optional<Row> stored = Table::fetchOne(db, id);
        if (!stored)
            return std::nullopt;
        // Edits the fetched copy in place. If `change` throws, the update below is not reached and
        // the stored row stays as it was.
        change(*stored);
        // The update is given only the row, not `id`, so `change` must leave the row's identifier
        // as it found it.
        Table::update(db, *stored);
        // This is the row in memory after `change`, not a second read.
        return stored;
    });
}

} // namespace

void BrevaneDatabase::insertFinding(const Finding &finding) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Findings::insert(db, finding); });
}

QList<Finding> BrevaneDatabase::fetchAllFindings() const
{
    // Findings with equal `updatedAt` come in no fixed order, since the query names no second sort
    // key.
    return m_dbQueue->read([](SqliteConnection &db) { return Findings::fetch(db, "ORDER BY \"updatedAt\" DESC"); });
}

std::optional<Finding> BrevaneDatabase::fetchFinding(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Findings::fetchOne(db, id); });
}

void BrevaneDatabase::updateFinding(const Finding &finding) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Findings::update(db, finding); });
}

std::optional<Finding> BrevaneDatabase::updateFinding(const QUuid &id,
                                                      const std::function<void(Finding &finding)> &change) const
{
    // `Row` is deduced from the callback's type; only the table has to be named.
    return changeStored<Findings>(*m_dbQueue, id, change);
}

bool BrevaneDatabase::deleteFinding(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        // Links and memo focus go even when the finding row is already gone, so stale references are cleared.
        SqliteStatement links = db.prepare(R"(DELETE FROM "finding_evidence" WHERE "findingId" = ?)");
        links.bind(1, ColumnText::uuid(id));
        links.execute();
        ResearchMemoRecord::clearFocusedFindingReference(id, db);
        // The result speaks of the finding row alone: links or memo references may have been
        // cleared even when it reports no deletion.
        return Findings::deleteOne(db, id);
    });
}

QList<FindingEvidence> BrevaneDatabase::fetchEvidence(const QUuid &forFindingId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        return Evidence::fetch(db, "WHERE \"findingId\" = ? ORDER BY \"createdAt\" ASC", forFindingId);
    });
}

bool BrevaneDatabase::addFindingEvidence(const FindingEvidence &link) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        // Both existence checks share the transaction with the insert, so neither the finding nor
        // the assignment can disappear in between. Throwing here abandons the transaction before
        // anything is written.
        if (!Findings::exists(db, link.findingId))
            throw FindingError::findingNotFound(link.findingId);
        if (!RecordTable<CodeAssignmentRecord>::exists(db, link.assignmentId))
            throw FindingError::assignmentNotFound(link.assignmentId);
        // A duplicate is judged by the pair of finding and assignment, not by the link's own id. A
        // link with a fresh id for a pair already stored counts 1, so the method returns false and
        // the stored link keeps its contents.
        CachedStatement linked
            = db.cached(R"(SELECT count(*) FROM "finding_evidence" WHERE "findingId" = ? AND "assignmentId" = ?)");
        linked->bind(1, ColumnText::uuid(link.findingId)).bind(2, ColumnText::uuid(link.assignmentId));
        // An aggregate without grouping yields exactly one row, even for no matches, so the count
        // can be read after a single step.
        linked->step();
        if (linked->integer(0) > 0)
            return false;
        Evidence::insert(db, link);
        return true;
    });
}

void BrevaneDatabase::updateFindingEvidence(const FindingEvidence &link) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Evidence::update(db, link); });
}

bool BrevaneDatabase::deleteFindingEvidence(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return Evidence::deleteOne(db, id); });
}

QList<InterviewProfile> BrevaneDatabase::fetchAllInterviewProfiles() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Profiles::fetchAll(db); });
}

std::optional<InterviewProfile> BrevaneDatabase::fetchInterviewProfile(const QUuid &recordingId) const
{
    // Profiles are looked up by the recording's id, which is what limits a recording to one
    // profile.
    return m_dbQueue->read([&](SqliteConnection &db) { return Profiles::fetchOne(db, recordingId); });
}

void BrevaneDatabase::saveInterviewProfile(const InterviewProfile &profile) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        // Update first, insert only when no row was there. Both attempts belong to one
        // transaction, so two savers cannot both find the profile missing. Any other exception
        // passes through and the save fails as a whole.
        try {
            Profiles::update(db, profile);
        } catch (const RecordNotFoundError &) {
            Profiles::insert(db, profile);
        }
    });
}

bool BrevaneDatabase::deleteInterviewProfile(const QUuid &recordingId) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return Profiles::deleteOne(db, recordingId); });
}

void BrevaneDatabase::insertResearchMemo(const ResearchMemo &memo) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Memos::insert(db, memo); });
}

QList<ResearchMemo> BrevaneDatabase::fetchAllResearchMemos() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Memos::fetch(db, "ORDER BY \"updatedAt\" DESC"); });
}

std::optional<ResearchMemo> BrevaneDatabase::fetchResearchMemo(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Memos::fetchOne(db, id); });
}

void BrevaneDatabase::updateResearchMemo(const ResearchMemo &memo) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Memos::update(db, memo); });
}

std::optional<ResearchMemo>
BrevaneDatabase::updateResearchMemo(const QUuid &id, const std::function<void(ResearchMemo &memo)> &change) const
{
    // The memo is returned as `change` left it, or none when the id is not stored, in which case
    // `change` is never called.
    return changeStored<Memos>(*m_dbQueue, id, change);
}

bool BrevaneDatabase::deleteResearchMemo(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return Memos::deleteOne(db, id); });
}

QList<ResearchQuestion> BrevaneDatabase::fetchAllResearchQuestions() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Questions::fetch(db, "ORDER BY \"createdAt\" ASC"); });
}

std::optional<ResearchQuestion> BrevaneDatabase::fetchResearchQuestion(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Questions::fetchOne(db, id); });
}

void BrevaneDatabase::insertResearchQuestion(const ResearchQuestion &question) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Questions::insert(db, question); });
}

void BrevaneDatabase::updateResearchQuestion(const ResearchQuestion &question) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Questions::update(db, question); });
}

std::optional<ResearchQuestion>
BrevaneDatabase::updateResearchQuestion(const QUuid &id,
                                        const std::function<void(ResearchQuestion &question)> &change) const
{
    return changeStored<Questions>(*m_dbQueue, id, change);
}

bool BrevaneDatabase::deleteResearchQuestion(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        // The matching findings are collected in a list before the loop starts, so the updates do
        // not disturb a query still being read. Each is taken by value because it is altered
        // before being written back.
        for (Finding finding : Findings::fetch(db, "WHERE \"researchQuestionId\" = ?", id)) {
            finding.researchQuestionId.reset();
            // Losing its question counts as a change to the finding, so these findings move to the
            // front of `fetchAllFindings`.
            finding.updatedAt = StoredForm::now();
            Findings::update(db, finding);
        }
        // Findings and memos outlive the question; only their reference to it goes. If a later
        // step fails, the transaction restores these references too.
        ResearchMemoRecord::clearResearchQuestionReference(id, db);
        return Questions::deleteOne(db, id);
    });
}
