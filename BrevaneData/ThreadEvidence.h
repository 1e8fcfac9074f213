#pragma once

#include "Excerpt.h"

#include <BrevaneModel/FindingEvidence.h>

#include <optional>

// One evidence link of a research question's finding with the coded excerpt it cites and that excerpt's line (no
// word timings); the excerpt is absent once the coding or its line is gone.
struct ThreadEvidence
{
    FindingEvidence link;
    std::optional<Excerpt> excerpt;

    bool operator==(const ThreadEvidence &other) const = default;
};
