#pragma once

#include <cstddef>
#include <vector>

// The log-mel front end: 25-ms Hann frames every 10 ms, power spectrum, Slaney mel bank, log10 with a
// dynamic range of 8 decades below the loudest value, scaled to about [-1, 1].
class WhisperLogMel
{
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFftSize = 400;
    static constexpr int kHop = 160;
    static constexpr int kBins = kFftSize / 2 + 1;
    static constexpr int kWindowFrames = 3000;
    static constexpr int kWindowSamples = kWindowFrames * kHop;

    explicit WhisperLogMel(int melCount);

    int melCount() const { return m_melCount; }
    // [melCount × 201], area-normalised triangles on the Slaney scale from 0 to 8 kHz.
    const std::vector<float> &filters() const { return m_filters; }

    // The log-mel of the samples followed by `zeroPadding` zero samples: [melCount × frames], row-major,
    // frames = (count + zeroPadding) / 160. The range clamp is global over everything computed.
    std::vector<float> compute(const float *samples, size_t count, size_t zeroPadding) const;

private:
    int m_melCount;
    std::vector<float> m_filters;
    std::vector<double> m_filtersDouble;
    std::vector<double> m_dft; // [400 × 402]: window-weighted cosine and sine per bin
};
