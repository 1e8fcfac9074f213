#pragma once

#include "EnumText.h"

// Who made a code assignment: the researcher, or the local language model (then decided by the researcher).
enum class CodeAssignmentSource { manual = 1, aiSuggested };

template<> struct EnumCases<CodeAssignmentSource>
{
    static constexpr std::array<std::pair<CodeAssignmentSource, std::string_view>, 2> table { {
        { CodeAssignmentSource::manual, "manual" },
        { CodeAssignmentSource::aiSuggested, "aiSuggested" },
    } };
};
