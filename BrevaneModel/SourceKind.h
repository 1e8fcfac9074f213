#pragma once

#include "EnumText.h"

// The kind of media an interview was imported from; a video contributes only its audio track.
enum class SourceKind { audio = 1, video };

template<> struct EnumCases<SourceKind>
{
    static constexpr std::array<std::pair<SourceKind, std::string_view>, 2> table { {
        { SourceKind::audio, "audio" },
        { SourceKind::video, "video" },
    } };
};
