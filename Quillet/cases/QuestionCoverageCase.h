#pragma once

#include <BrevaneModel/InterviewProfile.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchQuestionCaseCoverage.h>

#include <optional>

// One interview case of a research question's coverage: the coverage row joined with its recording and profile.
struct QuestionCoverageCase
{
    ResearchQuestionCaseCoverage::Case row;
    Recording recording;
    std::optional<InterviewProfile> profile;

    qint64 evidenceCount() const { return row.evidenceCount(); }
    QString caseName() const;

    friend bool operator==(const QuestionCoverageCase &, const QuestionCoverageCase &) = default;
};
