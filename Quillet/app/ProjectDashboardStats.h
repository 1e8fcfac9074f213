#pragma once

#include "FindingPulse.h"
#include "MemoPulse.h"
#include "ResearchQuestionPulse.h"

#include <QList>

#include <optional>

class BrevaneDatabase;

// Where the whole study stands, as Research Home shows it: corpus counts, one pulse per finding (the findings
// needing work first), one per research question in the questions' own order, and the latest memo.
struct ProjectDashboardStats
{
    int segmentCount = 0;
    int codeCount = 0;
    int acceptedQuoteCount = 0;
    int findingCount = 0;
    // Evidence links of every finding, whatever the status of the excerpt they cite.
    int evidenceCount = 0;
    int profileCount = 0;
    int memoCount = 0;
    QList<ResearchQuestionPulse> researchQuestionPulses;
    // Findings that answer no research question.
    int crossCuttingFindingCount = 0;
    std::optional<MemoPulse> latestMemo;
    QList<FindingPulse> findingPulses;

    static const ProjectDashboardStats &empty();

    // Reads the store from scratch in one transaction; throws the store's error when the read fails (there is no
    // partial result). Safe on a worker thread with a store handle for jobs.
    static ProjectDashboardStats compute(const BrevaneDatabase &store);

    friend bool operator==(const ProjectDashboardStats &, const ProjectDashboardStats &) = default;
};

// What to do next for a research question whose attention finding is `pulse` (none: the question has no finding),
// in a project of `totalRecordingCount` interviews. Evidence is tested before the researcher's status here.
QString researchQuestionAttention(const std::optional<FindingPulse> &pulse, int totalRecordingCount);
