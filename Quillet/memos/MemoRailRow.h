#pragma once

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>

#include <optional>

// One memo as the rail lists it: its kind, its title and the one piece of context that best places it (its
// question, else its focused finding, else how many cases it concerns, else the start of its writing).
struct MemoRailRow
{
    enum class Context { researchQuestion = 1, focusedFinding, cases, preview };

    ResearchMemo memo;
    // The focused finding and the question as the workspace resolved them; none when not loaded.
    std::optional<Finding> finding;
    std::optional<ResearchQuestion> researchQuestion;

    QString title() const;
    // The kind's display name in capitals.
    QString kindLine() const;
    Context context() const;
    QString contextLine() const;
};
