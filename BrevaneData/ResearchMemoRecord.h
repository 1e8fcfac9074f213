#pragma once

#include "RecordTable.h"

#include <BrevaneModel/ResearchMemo.h>

#include <array>

// A row of table `research_memo`; the cases are kept as JSON text in `caseIdsJSON`. Memos outlive what they
// point at, so the operations that delete a finding, a question or a recording clear the memos' references
// with the three clean-ups below, inside their own transaction.
struct ResearchMemoRecord
{
    using Value = ResearchMemo;
    static constexpr const char *table = "research_memo";
    static constexpr std::array<const char *, 9> columns {
        "id", "title", "body", "kind", "researchQuestionId", "focusedFindingId", "caseIdsJSON", "createdAt", "updatedAt"
    };

    static void write(RowWriter &row, const ResearchMemo &memo);
    static ResearchMemo read(RowReader &row);
    static QUuid key(const ResearchMemo &memo) { return memo.id; }

    static void clearFocusedFindingReference(const QUuid &findingId, SqliteConnection &db);
    static void clearResearchQuestionReference(const QUuid &questionId, SqliteConnection &db);
    static void removeCaseReference(const QUuid &recordingId, SqliteConnection &db);
};
