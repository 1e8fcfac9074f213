#pragma once

#include "EnumText.h"

// Where a recording stands in transcription. `transcribing` stays stored when the application quits during a
// run, which is how an interrupted run is found again when the project is opened.
enum class RecordingStatus { imported = 1, transcribing, transcribed, failed, cancelled };

template<> struct EnumCases<RecordingStatus>
{
    static constexpr std::array<std::pair<RecordingStatus, std::string_view>, 5> table { {
        { RecordingStatus::imported, "imported" },
        { RecordingStatus::transcribing, "transcribing" },
        { RecordingStatus::transcribed, "transcribed" },
        { RecordingStatus::failed, "failed" },
        { RecordingStatus::cancelled, "cancelled" },
    } };
};
