/*
 * Measures loudness in 10 ms frames and turns the louder stretches into sample ranges.
 * frameEnergies() yields one decibel value per frame; detect() derives a threshold from two
 * percentiles of them, collects the runs that reach it, bridges short pauses, drops short runs,
 * pads the rest and splits overlong ones. Ranges stay in frame units until the last step converts
 * them to samples.
 */
#include "VoiceActivityDetector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float silenceDecibels = -100.0f;
constexpr float framesPerSecond = 100.0f;

// Takes a copy because nth_element reorders the values, while detect() still needs its energies in
// frame order. With 200 values and a fraction of 0.10 the index is 20; a fraction of 1 is held to
// the last value.
float percentile(std::vector<float> values, double fraction)
{
    if (values.empty())
        return silenceDecibels;
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

struct FrameRange
{
    int64_t start;
    int64_t end; // exclusive
};

// Appends pieces that touch without overlapping, so no frame is lost. With a maximum of 1000, the
// range 0 to 1800 is cut between 500 and 999; a cut at 700 leaves 1100 frames, which is still too
// long and is cut again.
void splitLongRange(const FrameRange &range, int64_t maximumFrames, const std::vector<float> &energies,
                    std::vector<FrameRange> &out)
{
    FrameRange rest = range;
    while (rest.end - rest.start > maximumFrames) {
        // Cut at the quietest frame of the second half of the allowed length: a pause if there is one.
        const int64_t from = rest.start + maximumFrames / 2;
        const int64_t to = rest.start + maximumFrames;
        int64_t cut = from;
        for (int64_t frame = from; frame < to; ++frame) {
            // The strict comparison keeps the earliest of equally quiet frames.
            if (energies[size_t(frame)] < energies[size_t(cut)])
                cut = frame;
        }
        out.push_back({ rest.start, cut });
        rest.start = cut;
    }
    out.push_back(rest);
}

} // namespace

std::vector<float> VoiceActivityDetector::frameEnergies(std::span<const float> samples)
{
    // Rounds up so that a partial last frame counts: 400 samples give 3 frames, the last averaged
    // over its own 80 samples.
    const size_t frameCount = (samples.size() + frameSamples - 1) / frameSamples;
    std::vector<float> energies(frameCount, silenceDecibels);
    for (size_t frame = 0; frame < frameCount; ++frame) {
        const size_t begin = frame * frameSamples;
        const size_t end = std::min(samples.size(), begin + frameSamples);
        double sum = 0.0;
        for (size_t i = begin; i < end; ++i)
            sum += double(samples[i]) * double(samples[i]);
        const double meanSquare = sum / double(end - begin);
        // A mean square of 1e-10 is -100 dB, so quieter frames keep the initial value and log10
        // never receives zero.
        if (meanSquare > 1e-10)
            energies[frame] = float(10.0 * std::log10(meanSquare));
    }
    return energies;
}

QList<VoiceActivityDetector::Region> VoiceActivityDetector::detect(std::span<const float> samples,
                                                                   const Settings &settings)
{
    return detect(samples, frameEnergies(samples), settings);
}

QList<VoiceActivityDetector::Region> VoiceActivityDetector::detect(std::span<const float> samples,
                                                                   const std::vector<float> &energies,
                                                                   const Settings &settings)
{
    if (energies.empty())
        return {};
    // Below the floor plus a margin is silence; the second bound keeps speech without pauses from being cut
    // away when the floor itself is quiet speech; the third ignores faint hiss in digitally quiet recordings.
    const float floor = percentile(energies, 0.10);
    const float loud = percentile(energies, 0.95);
    // A floor of -60 and a loud level of -15 give -45. Steady speech at -30 and -20 also gives
    // -45, where floor plus margin alone would give -15, above the loud level itself. Pure silence
    // gives -70, which no frame at -100 reaches.
    const float threshold = std::max(std::min(floor + 15.0f, loud - 25.0f), -70.0f);

    std::vector<FrameRange> ranges;
    const int64_t frameCount = int64_t(energies.size());
    for (int64_t frame = 0; frame < frameCount;) {
        if (energies[size_t(frame)] < threshold) {
            ++frame;
            continue;
        }
        const int64_t start = frame;
        while (frame < frameCount && energies[size_t(frame)] >= threshold)
            ++frame;
        ranges.push_back({ start, frame });
    }

    const auto bridgeFrames = int64_t(std::lround(settings.bridgeSeconds * framesPerSecond));
    std::vector<FrameRange> bridged;
    for (const FrameRange &range : ranges) {
        // The default bridge is 30 frames: a gap of 29 joins two ranges, a gap of 30 does not.
        if (!bridged.empty() && range.start - bridged.back().end < bridgeFrames)
            bridged.back().end = range.end;
        else
            bridged.push_back(range);
    }

    const auto minimumFrames = int64_t(std::lround(settings.minimumSpeechSeconds * framesPerSecond));
    const auto paddingFrames = int64_t(std::lround(settings.paddingSeconds * framesPerSecond));
    const auto maximumFrames = int64_t(std::lround(settings.maximumRegionSeconds * framesPerSecond));
    std::vector<FrameRange> kept;
    for (const FrameRange &range : bridged) {
        // Checked after bridging, so close bursts count together, and before padding, so padding
        // cannot lift a click over the minimum.
        if (range.end - range.start < minimumFrames)
            continue;
        FrameRange padded { std::max<int64_t>(0, range.start - paddingFrames),
                            std::min(frameCount, range.end + paddingFrames) };
        // Padding must not run into the previous region.
        if (!kept.empty())
            padded.start = std::max(padded.start, kept.back().end);
        if (maximumFrames > 0)
            splitLongRange(padded, maximumFrames, energies, kept);
        else
            kept.push_back(padded);
    }

    QList<Region> regions;
    regions.reserve(qsizetype(kept.size()));
    const auto sampleCount = int64_t(samples.size());
    for (const FrameRange &range : kept) {
        // The last frame may be partial, so its end is capped at the real sample count.
        const Region region { range.start * frameSamples, std::min(sampleCount, range.end * frameSamples) };
        if (region.endSample > region.startSample)
            regions.append(region);
    }
    return regions;
}
