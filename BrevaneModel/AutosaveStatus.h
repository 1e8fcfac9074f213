#pragma once

#include "EnumText.h"

// What an autosaving editor's header shows. `saving` and `failed` both mean a value is still pending.
enum class AutosaveStatus { saved = 1, saving, failed };

template<> struct EnumCases<AutosaveStatus>
{
    static constexpr std::array<std::pair<AutosaveStatus, std::string_view>, 3> table { {
        { AutosaveStatus::saved, "saved" },
        { AutosaveStatus::saving, "saving" },
        { AutosaveStatus::failed, "failed" },
    } };
};
