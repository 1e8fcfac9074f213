#pragma once

// How much one research question carries: its findings, and the evidence links those findings hold (an excerpt
// linked to two of its findings counts twice).
struct QuestionThreadCounts
{
    int findingCount = 0;
    int evidenceCount = 0;

    bool operator==(const QuestionThreadCounts &other) const = default;
};
