#pragma once

#include "FindingEvidenceTally.h"
#include "MemoHeading.h"

#include <BrevaneModel/ResearchQuestion.h>

#include <QList>

#include <optional>

// Where the whole study stands, counted by the store in one read: the size of the corpus, the coding, the cases
// and memos, every finding with its evidence counted, and the research questions.
struct ResearchOverview
{
    qint64 recordingCount = 0;
    qint64 segmentCount = 0;
    qint64 codeCount = 0;
    // Assignments with the status accepted, whether or not a finding cites them.
    qint64 acceptedExcerptCount = 0;
    qint64 profileCount = 0;
    qint64 memoCount = 0;
    // The most recently changed memo.
    std::optional<MemoHeading> latestMemo;
    // Most recently changed first.
    QList<FindingEvidenceTally> findings;
    // Oldest first.
    QList<ResearchQuestion> researchQuestions;

    bool operator==(const ResearchOverview &) const = default;
};
