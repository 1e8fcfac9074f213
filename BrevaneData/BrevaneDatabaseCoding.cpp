// BrevaneDatabase: the codebook and the coding of transcript lines.
#include "BrevaneDatabase.h"

#include "CodeAssignmentRecord.h"
#include "CodeHierarchyError.h"
#include "CodeRecord.h"
#include "FindingEvidenceRecord.h"

#include <BrevaneModel/StoredForm.h>

#include <QHash>
#include <QSet>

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

// Returns whether a code with this id was stored. The code's own row and its coding are the only
// rows named here: sub-codes get no update, unlike in deleteCodePromotingChildren.
bool BrevaneDatabase::deleteCode(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        const bool deleted = Codes::deleteOne(db, id);
        // An unknown id skips the second statement, so the call changes nothing and returns false.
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

// Takes the assignments together with links such as those deleteCodeAssignmentsCapturingEvidence
// returned, so coding can come back with its evidence in one write.
void BrevaneDatabase::insertCodeAssignments(const QList<CodeAssignment> &assignments,
                                            const QList<FindingEvidence> &evidence) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        // Assignments go in before the links, because a link names its assignment by id.
        for (const CodeAssignment &assignment : assignments)
            CodeAssignments::insert(db, assignment);
        for (const FindingEvidence &link : evidence)
            RecordTable<FindingEvidenceRecord>::insert(db, link);
    });
}

// Returns only the evidence links. A caller that wants to put the coding back must already hold
// the assignments themselves. Ids that are not stored are passed over without an error.
QList<FindingEvidence> BrevaneDatabase::deleteCodeAssignmentsCapturingEvidence(const QList<QUuid> &ids) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        // Read before the assignments go: deleting one deletes its evidence links.
        QList<FindingEvidence> links = FindingEvidenceRecord::links(ids, db);
        for (const QUuid &id : ids)
            CodeAssignments::deleteOne(db, id);
        return links;
    });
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
    return m_dbQueue->read(
        [&](SqliteConnection &db) { return CodeAssignments::fetch(db, "WHERE \"segmentId\" = ?", forSegmentId); });
}

// The filter goes through the lines: the subquery lists the recording's line ids, and an
// assignment belongs to the recording when its segmentId is among them.
QList<CodeAssignment> BrevaneDatabase::fetchRecordingCodeAssignments(const QUuid &recordingId) const
{
    return m_dbQueue->read([&](SqliteConnection &db) {
        return CodeAssignments::fetch(
            db, "WHERE \"segmentId\" IN (SELECT \"id\" FROM \"segment\" WHERE \"recordingId\" = ?)", recordingId);
    });
}

namespace {

// Loads the whole hierarchy in one read, so a walk needs no query per level. Every stored code is
// a key: a top-level code maps to an empty optional, while a missing key means the code is not
// stored.
QHash<QUuid, std::optional<QUuid>> parentByChildId(SqliteConnection &db)
{
    QHash<QUuid, std::optional<QUuid>> parents;
    for (const Code &stored : Codes::fetchAll(db))
        parents.insert(stored.id, stored.parentId);
    return parents;
}

// Calls visit(code) for each code from `start` upward through the stored parents, stopping at a top-level
// code, at a parent that is not stored, or at a code already passed (a loop already in the stored links).
template<typename Visit>
void walkUpward(const QHash<QUuid, std::optional<QUuid>> &parents, const QUuid &start, Visit visit)
{
    // Guards against links that already form a loop: with A under B and B under A, a walk from A
    // visits A and B and then ends.
    QSet<QUuid> passed;
    std::optional<QUuid> current = start;
    while (current && !passed.contains(*current)) {
        // The visit comes before the lookup, so the start code is itself visited, even when it has
        // no entry in the map.
        visit(*current);
        passed.insert(*current);
        const auto parent = parents.constFind(*current);
        if (parent == parents.constEnd())
            return;
        current = *parent;
    }
}

// Turns a missing row into an exception, so that callers inside a write can use the returned code
// without testing it.
Code requireCode(SqliteConnection &db, const QUuid &id)
{
    std::optional<Code> stored = Codes::fetchOne(db, id);
    if (!stored)
        throw CodeHierarchyError(CodeHierarchyError::Case::codeNotFound);
    return *stored;
}

// Runs on the caller's open connection, inside its write. It does not report whether the code was
// there, so the caller checks that first.
void deleteCodeWithItsCoding(SqliteConnection &db, const QUuid &id)
{
    Codes::deleteOne(db, id);
    SqliteStatement coding = db.prepare(R"(DELETE FROM "code_assignment" WHERE "codeId" = ?)");
    coding.bind(1, ColumnText::uuid(id));
    coding.execute();
}

// When two assignments are the same coding: source, rationale and dates do not matter.
struct AssignmentKey
{
    QUuid segmentId;
    QUuid codeId;
    CodeAssignmentStatus status;
    // The range is part of the identity: one code on characters 0 to 5 and again on 8 to 12 of a
    // line is two codings.
    qint64 rangeStart;
    qint64 rangeEnd;

    friend bool operator==(const AssignmentKey &, const AssignmentKey &) = default;
};

// Hashes the same five fields that the equality compares. A field added to one must take part in
// the other, or equal keys could land in different buckets.
size_t qHash(const AssignmentKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.segmentId, key.codeId, int(key.status), key.rangeStart, key.rangeEnd);
}

// The code id is passed in, not taken from the assignment, so coding under the source of a merge
// can be looked up as if it already stood under the target.
AssignmentKey keyUnder(const CodeAssignment &assignment, const QUuid &codeId)
{
    return AssignmentKey { assignment.segmentId, codeId, assignment.status, assignment.rangeStart,
                           assignment.rangeEnd };
}

} // namespace

// An empty parentId makes the code top-level. Otherwise both codes must be stored, and the new
// parent must not lie below the code being moved.
void BrevaneDatabase::setCodeParent(const QUuid &id, const std::optional<QUuid> &parentId) const
{
    m_dbQueue->write([&](SqliteConnection &db) {
        Code moved = requireCode(db, id);
        if (parentId) {
            requireCode(db, *parentId);
            // The walk starts at the new parent itself, so making a code its own parent is refused
            // too. With C under B and B under A, moving A under C visits C, B, then A, and throws
            // before anything is written.
            walkUpward(parentByChildId(db), *parentId, [&](const QUuid &ancestor) {
                if (ancestor == id)
                    throw CodeHierarchyError(CodeHierarchyError::Case::wouldCreateCycle);
            });
        }
        moved.parentId = parentId;
        moved.updatedAt = StoredForm::now();
        Codes::update(db, moved);
    });
}

void BrevaneDatabase::mergeCode(const QUuid &sourceId, const QUuid &into) const
{
    if (sourceId == into)
        throw CodeHierarchyError(CodeHierarchyError::Case::cannotMergeIntoSelf);
    m_dbQueue->write([&](SqliteConnection &db) {
        const Code source = requireCode(db, sourceId);
        Code target = requireCode(db, into);

        bool targetIsBelowSource = false;
        // The two ids differ by now, so a hit means the target is a direct or deeper sub-code of
        // the source.
        walkUpward(parentByChildId(db), into, [&](const QUuid &code) { targetIsBelowSource |= code == sourceId; });

        const QDateTime now = StoredForm::now();
        const QList<CodeAssignment> assignments = CodeAssignments::fetchAll(db);
        // For each distinct coding, the assignment that stays. It starts with the target's own;
        // where the target already holds duplicates, the first is used and the others are left as
        // they are.
        QHash<AssignmentKey, QUuid> survivors;
        for (const CodeAssignment &assignment : assignments) {
            if (assignment.codeId == into && !survivors.contains(keyUnder(assignment, into)))
                survivors.insert(keyUnder(assignment, into), assignment.id);
        }
        for (CodeAssignment assignment : assignments) {
            if (assignment.codeId != sourceId)
                continue;
            const AssignmentKey key = keyUnder(assignment, into);
            const auto survivor = survivors.constFind(key);
            if (survivor != survivors.constEnd()) {
                // The links move to the survivor before the duplicate is deleted, because deleting
                // an assignment deletes its evidence links.
                FindingEvidenceRecord::repointLinks(assignment.id, *survivor, db);
                CodeAssignments::deleteOne(db, assignment.id);
                continue;
            }
            assignment.codeId = into;
            assignment.updatedAt = now;
            CodeAssignments::update(db, assignment);
            // A moved assignment becomes a survivor too. If the source has the same coding twice
            // and the target has none, the first moves over and the second is folded into it.
            survivors.insert(key, assignment.id);
        }

        // A target anywhere below the source first takes the source's place; only then can the source's other
        // direct sub-codes (the one the target hangs under among them) go under it without making a loop.
        if (targetIsBelowSource)
            target.parentId = source.parentId;
        for (Code child : Codes::fetch(db, "WHERE \"parentId\" = ?", sourceId)) {
            // The target's new parent is already set in `target`. Handling it here as an ordinary
            // child would make it its own parent.
            if (child.id == into)
                continue;
            child.parentId = into;
            child.updatedAt = now;
            Codes::update(db, child);
        }
        Codes::deleteOne(db, sourceId);
        target.updatedAt = now;
        // Written last from the copy held in memory, which carries the new parent, if any, and the
        // new date.
        Codes::update(db, target);
    });
}

// Direct sub-codes become top-level, even when the deleted code had a parent of its own; deeper
// ones keep their parent. With C under B and B under A, deleting A leaves B top-level with C still
// under it.
bool BrevaneDatabase::deleteCodePromotingChildren(const QUuid &id) const
{
    return m_dbQueue->write([&](SqliteConnection &db) {
        if (!Codes::exists(db, id))
            return false;
        const QDateTime now = StoredForm::now();
        // Children are detached while the code is still stored, so none of them points at a
        // deleted parent.
        for (Code child : Codes::fetch(db, "WHERE \"parentId\" = ?", id)) {
            child.parentId.reset();
            child.updatedAt = now;
            Codes::update(db, child);
        }
        // The researcher was told that coded lines lose this tag: the coding goes with the code.
        deleteCodeWithItsCoding(db, id);
        return true;
    });
}
