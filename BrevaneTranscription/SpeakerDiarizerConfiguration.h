#pragma once

#include <optional>

// How a diarizer clusters voices. The defaults find the number of speakers from the recording.
struct SpeakerDiarizerConfiguration
{
    // A given number fixes how many speakers the clustering ends with.
    std::optional<int> speakerCount;
    // Without a count, clusters whose voice vectors lie further apart than this (average distance, in units of
    // the recording's own cepstral spread) are different speakers. Tuned on synthetic dialogues and monologues.
    float distanceThreshold = 2.1f;

    bool operator==(const SpeakerDiarizerConfiguration &) const = default;
};
