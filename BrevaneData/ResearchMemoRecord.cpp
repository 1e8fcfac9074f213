/*
 * Maps a memo to its row and back, and removes references to a finding, question or recording from
 * stored memos. The removals load the memos concerned, change them in memory and write whole rows
 * back through RecordTable, on the connection and in the transaction of the caller.
 */
#include "ResearchMemoRecord.h"

#include <BrevaneModel/StoredForm.h>

void ResearchMemoRecord::write(RowWriter &row, const ResearchMemo &memo)
{
    row.uuid(memo.id)
        .text(memo.title)
        .text(memo.body)
        .enumeration(memo.kind)
        .uuid(memo.researchQuestionId)
        .uuid(memo.focusedFindingId)
        .utf8(ResearchMemo::encodeCaseIds(memo.caseIds))
        .date(memo.createdAt)
        .date(memo.updatedAt);
}

ResearchMemo ResearchMemoRecord::read(RowReader &row)
{
    ResearchMemo memo;
    memo.id = row.uuid();
    memo.title = row.text();
    memo.body = row.text();
    memo.kind = row.enumeration<ResearchMemo::Kind>();
    memo.researchQuestionId = row.optionalUuid();
    memo.focusedFindingId = row.optionalUuid();
    // The case ids share one column as encoded text, which is why SQL cannot simply match a single
    // id.
    memo.caseIds = row.json(&ResearchMemo::decodeCaseIds);
    memo.createdAt = row.date();
    memo.updatedAt = row.date();
    return memo;
}

void ResearchMemoRecord::clearFocusedFindingReference(const QUuid &findingId, SqliteConnection &db)
{
    using Table = RecordTable<ResearchMemoRecord>;
    // fetch() has read all matching rows into a list before the loop starts, so the updates do not
    // disturb a running query.
    for (ResearchMemo memo : Table::fetch(db, "WHERE \"focusedFindingId\" = ?", findingId)) {
        memo.focusedFindingId.reset();
        memo.updatedAt = StoredForm::now();
        Table::update(db, memo);
    }
}

void ResearchMemoRecord::clearResearchQuestionReference(const QUuid &questionId, SqliteConnection &db)
{
    using Table = RecordTable<ResearchMemoRecord>;
    for (ResearchMemo memo : Table::fetch(db, "WHERE \"researchQuestionId\" = ?", questionId)) {
        memo.researchQuestionId.reset();
        memo.updatedAt = StoredForm::now();
        Table::update(db, memo);
    }
}

void ResearchMemoRecord::removeCaseReference(const QUuid &recordingId, SqliteConnection &db)
{
    using Table = RecordTable<ResearchMemoRecord>;
    // Every memo is decoded, so a damaged case list stops the caller's delete instead of being skipped.
    for (ResearchMemo memo : Table::fetchAll(db)) {
        // Memos that do not mention the recording are not written, so their updatedAt stays as it
        // was.
        if (!memo.caseIds.contains(recordingId))
            continue;
        // Removes every occurrence, should the id be listed twice.
        memo.caseIds.removeAll(recordingId);
        memo.updatedAt = StoredForm::now();
        Table::update(db, memo);
    }
}
