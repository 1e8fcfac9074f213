#pragma once

#include <QList>

#include <cstdint>
#include <span>
#include <vector>

// Finds the stretches of 16 kHz audio that hold sound worth decoding, by frame energy against the recording's
// own noise floor. Shared by the recognizer (to cut utterances) and the diarizer (to skip silence).
class VoiceActivityDetector
{
public:
    struct Region
    {
        int64_t startSample = 0;
        int64_t endSample = 0; // exclusive

        bool operator==(const Region &) const = default;
    };

    struct Settings
    {
        float bridgeSeconds = 0.3f; // pauses shorter than this stay inside a region
        float minimumSpeechSeconds = 0.1f;
        float paddingSeconds = 0.1f; // kept on each side, so word onsets and endings are not clipped
        float maximumRegionSeconds = 0.0f; // longer regions are split at their quietest frame; 0: never
    };

    static constexpr int frameSamples = 160; // 10 ms

    // Energy of every 10 ms frame in decibels (silence floored at -100 dB).
    static std::vector<float> frameEnergies(std::span<const float> samples);

    static QList<Region> detect(std::span<const float> samples, const Settings &settings);
    static QList<Region> detect(std::span<const float> samples, const std::vector<float> &energies,
                                const Settings &settings);
};
