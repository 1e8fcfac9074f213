#pragma once

#include <optional>

// How a diarizer clusters voices. The defaults find the number of speakers from the recording.
struct SpeakerDiarizerConfiguration
{
    // A given number fixes how many speakers the clustering ends with.
    std::optional<int> speakerCount;

    bool operator==(const SpeakerDiarizerConfiguration &) const = default;
};
