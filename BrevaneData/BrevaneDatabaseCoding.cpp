// BrevaneDatabase: the codebook and the coding of transcript lines.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "CodeRecord.h"

namespace {

using Codes = RecordTable<CodeRecord>;
using CodeAssignments = RecordTable<CodeAssignmentRecord>;

} // namespace

void BrevaneDatabase::insertCode(const Code &code) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Codes::insert(db, code); });
}

QList<Code> BrevaneDatabase::fetchAllCodes() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return Codes::fetchAll(db); });
}

std::optional<Code> BrevaneDatabase::fetchCode(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return Codes::fetchOne(db, id); });
}

void BrevaneDatabase::updateCode(const Code &code) const
{
    m_dbQueue->write([&](SqliteConnection &db) { Codes::update(db, code); });
}

bool BrevaneDatabase::deleteCode(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        const bool deleted = Codes::deleteOne(db, id);
        if (deleted) {
            SqliteStatement coding = db.prepare(R"(DELETE FROM "code_assignment" WHERE "codeId" = ?)");
            coding.bind(1, ColumnText::uuid(id));
            coding.execute();
        }
        return deleted;
    });
}

void BrevaneDatabase::insertCodeAssignment(const CodeAssignment &assignment) const
{
    m_dbQueue->write([&](SqliteConnection &db) { CodeAssignments::insert(db, assignment); });
}

QList<CodeAssignment> BrevaneDatabase::fetchAllCodeAssignments() const
{
    return m_dbQueue->read([](SqliteConnection &db) { return CodeAssignments::fetchAll(db); });
}

std::optional<CodeAssignment> BrevaneDatabase::fetchCodeAssignment(const QUuid &id) const
{
    return m_dbQueue->read([&](SqliteConnection &db) { return CodeAssignments::fetchOne(db, id); });
}

void BrevaneDatabase::updateCodeAssignment(const CodeAssignment &assignment) const
{
    m_dbQueue->write([&](SqliteConnection &db) { CodeAssignments::update(db, assignment); });
}

bool BrevaneDatabase::deleteCodeAssignment(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) { return CodeAssignments::deleteOne(db, id); });
}

QList<CodeAssignment> BrevaneDatabase::fetchCodeAssignments(const QUuid &forSegmentId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        return CodeAssignments::fetch(db, "WHERE \"segmentId\" = ?", forSegmentId);
    });
}
