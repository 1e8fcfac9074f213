#pragma once

#include "EnumText.h"

// Only `accepted` assignments count as coding. `rejected` keeps a declined suggestion for the audit trail;
// `pending` is never written by the editor but is a valid stored value that readers must not count.
enum class CodeAssignmentStatus { accepted = 1, rejected, pending };

template<> struct EnumCases<CodeAssignmentStatus>
{
    static constexpr std::array<std::pair<CodeAssignmentStatus, std::string_view>, 3> table { {
        { CodeAssignmentStatus::accepted, "accepted" },
        { CodeAssignmentStatus::rejected, "rejected" },
        { CodeAssignmentStatus::pending, "pending" },
    } };
};
