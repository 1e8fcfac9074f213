/*
 * Turns audio samples into a log-mel matrix using two tables built once by the constructor: a mel
 * filter bank and a windowed Fourier matrix. compute() only reads them, cutting the signal into
 * blocks of overlapping frames and taking each block through two matrix products, samples to
 * spectrum and power to mel bands. Blocks run in parallel and write separate columns of the
 * output. The final scaling waits for every block, because it depends on the largest value of the
 * whole signal.
 */
#include "WhisperLogMel.h"

#include "WhisperBlas.h"
#include "WhisperThreads.h"

#include <algorithm>
#include <cmath>

namespace {

// Linear below 1000 Hz and logarithmic above, the two pieces meeting at mel 15 (1000 / (200 / 3)).
// melToHertz is its inverse, so the constants in both must stay equal.
double hertzToMel(double hertz)
{
    constexpr double linearStep = 200.0 / 3.0, logStart = 1000.0 / linearStep, logStep = 0.06875177742094912;
    return hertz < 1000.0 ? hertz / linearStep : logStart + std::log(hertz / 1000.0) / logStep;
}

double melToHertz(double mel)
{
    constexpr double linearStep = 200.0 / 3.0, logStart = 1000.0 / linearStep, logStep = 0.06875177742094912;
    return mel < logStart ? mel * linearStep : 1000.0 * std::exp(logStep * (mel - logStart));
}

} // namespace

WhisperLogMel::WhisperLogMel(int melCount)
    : m_melCount(melCount)
{
    // Filter m spans edges m to m + 2 and peaks at m + 1, so neighbours overlap and the bank needs
    // two more edges than filters.
    const int edges = melCount + 2;
    const double lowMel = hertzToMel(0.0), highMel = hertzToMel(kSampleRate / 2.0);
    std::vector<double> edgeHertz(static_cast<size_t>(edges));
    for (int i = 0; i < edges; ++i)
        edgeHertz[size_t(i)] = melToHertz(lowMel + (highMel - lowMel) * i / (edges - 1));
    m_filters.assign(size_t(melCount) * kBins, 0.0f);
    m_filtersDouble.assign(size_t(melCount) * kBins, 0.0);
    for (int m = 0; m < melCount; ++m) {
        const double lower = edgeHertz[size_t(m)], center = edgeHertz[size_t(m) + 1], upper = edgeHertz[size_t(m) + 2];
        // A triangle of this height over its base has area 1, so wide high-frequency bands don't
        // outweigh narrow ones.
        const double norm = 2.0 / (upper - lower);
        for (int k = 0; k < kBins; ++k) {
            const double frequency = k * double(kSampleRate) / kFftSize;
            const double rising = (frequency - lower) / (center - lower);
            const double falling = (upper - frequency) / (upper - center);
            const double weight = std::max(0.0, std::min(rising, falling)) * norm;
            // The bank is applied in float precision by the model's own front end.
            m_filters[size_t(m) * kBins + size_t(k)] = float(weight);
            m_filtersDouble[size_t(m) * kBins + size_t(k)] = double(float(weight));
        }
    }
    m_dft.assign(size_t(kFftSize) * 2 * kBins, 0.0);
    for (int n = 0; n < kFftSize; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / kFftSize);
        for (int k = 0; k < kBins; ++k) {
            // Reducing n·k modulo the frame length keeps the angle within one turn, where sine and
            // cosine lose no precision to large arguments.
            const double angle = 2.0 * M_PI * double((long(n) * k) % kFftSize) / kFftSize;
            m_dft[size_t(n) * 2 * kBins + 2 * size_t(k)] = window * std::cos(angle);
            m_dft[size_t(n) * 2 * kBins + 2 * size_t(k) + 1] = -window * std::sin(angle);
        }
    }
}

std::vector<float> WhisperLogMel::compute(const float *samples, size_t count, size_t zeroPadding) const
{
    const size_t total = count + zeroPadding;
    const size_t frames = total / kHop;
    std::vector<float> output(size_t(m_melCount) * frames);
    if (frames == 0)
        return output;
    // The signal is centred on each frame: reflected at both ends without repeating the edge sample.
    const auto sampleAt = [&](long index) -> double {
        // With last = 159, index -1 reads sample 1 and index 160 reads sample 158.
        const long last = long(total) - 1;
        if (index < 0)
            index = -index;
        if (index > last)
            index = 2 * last - index;
        index = std::clamp(index, 0L, last);
        // Indices from count on are the zero padding, which is never read from the caller's
        // buffer.
        return size_t(index) < count ? double(samples[index]) : 0.0;
    };
    constexpr size_t block = 512; // whatever the threads, so a block's products always run the same
    const long blocks = long((frames + block - 1) / block);
    WhisperThreads::forPass(WhisperThreads::Grain::Coarse);
    float maximum = -INFINITY;
#pragma omp parallel reduction(max : maximum)
    {
        std::vector<double> frameMatrix(block * kFftSize), spectrum(block * 2 * kBins), power(block * kBins),
            mel(block * size_t(m_melCount));
#pragma omp for schedule(dynamic, 1)
        for (long b = 0; b < blocks; ++b) {
            const size_t first = size_t(b) * block;
            const size_t rows = std::min(block, frames - first);
            for (size_t r = 0; r < rows; ++r) {
                // Frame 0 starts at sample -200, so its centre falls on sample 0.
                const long start = long((first + r) * kHop) - kFftSize / 2;
                for (int n = 0; n < kFftSize; ++n)
                    frameMatrix[r * kFftSize + size_t(n)] = sampleAt(start + n);
            }
            WhisperBlas::dgemm(CblasNoTrans, CblasNoTrans, int(rows), 2 * kBins, kFftSize, 1.0, frameMatrix.data(),
                               kFftSize, m_dft.data(), 2 * kBins, 0.0, spectrum.data(), 2 * kBins);
            for (size_t i = 0; i < rows * kBins; ++i)
                power[i] = spectrum[2 * i] * spectrum[2 * i] + spectrum[2 * i + 1] * spectrum[2 * i + 1];
            WhisperBlas::dgemm(CblasNoTrans, CblasTrans, int(rows), m_melCount, kBins, 1.0, power.data(), kBins,
                               m_filtersDouble.data(), kBins, 0.0, mel.data(), m_melCount);
            for (size_t r = 0; r < rows; ++r)
                for (int m = 0; m < m_melCount; ++m) {
                    // The lower bound keeps log10 finite: a silent band gives -10.
                    const float value = float(std::log10(std::max(mel[r * size_t(m_melCount) + size_t(m)], 1e-10)));
                    // Blocks hold frames as rows, while the output holds mel bands as rows, so
                    // this also transposes.
                    output[size_t(m) * frames + first + r] = value;
                    maximum = std::max(maximum, value);
                }
        }
    }
    const float floor = maximum - 8.0f;
#pragma omp parallel for schedule(dynamic, 1 << 16)
    // A loudest value of 0 maps to 1 and the floor of -8 to -1.
    for (size_t i = 0; i < output.size(); ++i)
        output[i] = (std::max(output[i], floor) + 4.0f) / 4.0f;
    return output;
}
