/*
 * Splits a recording into spans labelled by speaker, using cepstral features and clustering
 * instead of a trained model. Speech regions are cut into 10 ms frames, and the frames are grouped
 * into pieces of up to 3 s, each summarised by one vector. Clustering the vectors gives a first
 * guess at the speakers, from which one Gaussian model per speaker is estimated. Every speech
 * frame is then labelled afresh with those models, and the labels are smoothed into runs and
 * turned back into times. Frame positions are mostly indices into the list of speech frames, which
 * skips pauses, so they must be mapped through that list to obtain times.
 */
#include "ClusteringSpeakerDiarizer.h"

#include "AudioConverter.h"
#include "VoiceActivityDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

constexpr int sampleRate = AudioConverter::sampleRate;
constexpr int hopSamples = VoiceActivityDetector::frameSamples; // 10 ms
constexpr int windowSamples = 400; // 25 ms
// Must be a power of two for the FFT below and at least the window length; the 112 places beyond
// the 400 samples stay zero.
constexpr int fftSize = 512;
constexpr int melBands = 40;
constexpr int cepstra = 19; // c1 … c19: c0 is loudness, not voice
constexpr int64_t maximumPieceFrames = 300; // speaker vectors over at most 3 s
// At 10 ms a frame this is 0.8 s.
constexpr int64_t minimumClusteredPieceFrames = 80;
constexpr int smoothingFrames = 50; // boundaries are decided on 0.5 s of evidence
// Labels held for less than 0.3 s are not treated as turns.
constexpr int minimumTurnFrames = 30;
// Keeps the distance matrix at 2.25 million floats at most, and bounds the merge search, whose
// work grows with the cube of the item count.
constexpr size_t maximumClusteringItems = 1500;
// Applies only when the configuration gives no speaker count.
constexpr size_t maximumSpeakers = 8;

using Cepstrum = std::array<float, cepstra>;

// A plain radix-2 FFT: enough for 512-point frames, and keeps the diarizer free of outside numerics.
void fft(std::vector<std::complex<float>> &data)
{
    // The size must be a power of two. The transform is done in place.
    const size_t n = data.size();
    // Reorders the data by bit-reversed index, which the passes below rely on. j counts upwards
    // with its bits mirrored: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j
    // keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    // Each pass joins neighbouring transforms of half the length into one of the full length,
    // until a single one covers the data.
    for (size_t length = 2; length <= n; length <<= 1) {
        const float angle = -2.0f * std::numbers::pi_v<float> / float(length);
        const std::complex<float> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<float> w(1.0f, 0.0f);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<float> u = data[i + k];
                const std::complex<float> v = data[i + k + length / 2] * w;
                data[i + k] = u + v;
                data[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Turns one window of samples into cepstral coefficients. The tables are computed once in the
// constructor and only read afterwards.
class CepstralAnalyser
{
public:
    CepstralAnalyser()
        : m_window(windowSamples)
        , m_filters(melBands, std::vector<float>(fftSize / 2 + 1, 0.0f))
        , m_dct(cepstra, std::vector<float>(melBands))
    {
        // A Hamming window: tapering the edges keeps the cut from smearing energy across the
        // spectrum.
        for (int i = 0; i < windowSamples; ++i)
            m_window[size_t(i)]
                = 0.54f - 0.46f * std::cos(2.0f * std::numbers::pi_v<float> * float(i) / float(windowSamples - 1));
        const auto mel = [](float hz) { return 2595.0f * std::log10(1.0f + hz / 700.0f); };
        const auto hz = [](float m) { return 700.0f * (std::pow(10.0f, m / 2595.0f) - 1.0f); };
        const float low = mel(60.0f);
        const float high = mel(7600.0f);
        std::vector<float> edges(melBands + 2);
        // Band edges evenly spaced on the mel scale between 60 and 7600 Hz, expressed as
        // fractional FFT bins: 60 Hz is 60 · 512 / 16000 = 1.92. Forty overlapping triangles need
        // 42 edges, each band using three neighbours.
        for (int i = 0; i < melBands + 2; ++i)
            edges[size_t(i)] = hz(low + (high - low) * float(i) / float(melBands + 1)) * fftSize / sampleRate;
        for (int band = 0; band < melBands; ++band) {
            for (int bin = 0; bin <= fftSize / 2; ++bin) {
                const float left = edges[size_t(band)], centre = edges[size_t(band + 1)],
                            right = edges[size_t(band + 2)];
                const auto x = float(bin);
                float weight = 0.0f;
                // The weight rises to 1 at the centre and falls back to 0. The first band has
                // edges near 1.92, 3.38 and 4.93, so it covers bins 2 to 4.
                if (x > left && x <= centre)
                    weight = (x - left) / (centre - left);
                else if (x > centre && x < right)
                    weight = (right - x) / (right - centre);
                m_filters[size_t(band)][size_t(bin)] = weight;
            }
        }
        // Cosine transform rows start at c + 1, which leaves out the loudness term. They are not
        // scaled, which does no harm because the coefficients are normalised later.
        for (int c = 0; c < cepstra; ++c) {
            for (int band = 0; band < melBands; ++band)
                m_dct[size_t(c)][size_t(band)]
                    = std::cos(std::numbers::pi_v<float> * float(c + 1) * (float(band) + 0.5f) / melBands);
        }
    }

    // The start must not be negative; samples beyond the end of the recording count as zero. The
    // caller supplies the buffer so that it is not allocated anew for each frame.
    Cepstrum frame(std::span<const float> samples, int64_t start, std::vector<std::complex<float>> &buffer) const
    {
        buffer.assign(fftSize, { 0.0f, 0.0f });
        // The sample just before the window feeds the pre-emphasis, so a window in mid-recording
        // does not begin with an artificial jump.
        float previous = start > 0 ? samples[size_t(start - 1)] : 0.0f;
        for (int i = 0; i < windowSamples; ++i) {
            const auto index = size_t(start + i);
            const float sample = index < samples.size() ? samples[index] : 0.0f;
            // Subtracting most of the previous sample lifts the high frequencies. The raw sample
            // is remembered, not the filtered one.
            buffer[size_t(i)] = { (sample - 0.97f * previous) * m_window[size_t(i)], 0.0f };
            previous = sample;
        }
        fft(buffer);
        std::array<float, melBands> energies {};
        for (int band = 0; band < melBands; ++band) {
            float sum = 0.0f;
            const std::vector<float> &filter = m_filters[size_t(band)];
            // The input is real, so the upper half of the spectrum mirrors the lower and bins 0 to
            // 256 suffice. std::norm is the squared magnitude, that is, the power.
            for (int bin = 0; bin <= fftSize / 2; ++bin) {
                if (filter[size_t(bin)] > 0.0f)
                    sum += filter[size_t(bin)] * std::norm(buffer[size_t(bin)]);
            }
            // The small constant keeps digital silence from producing the logarithm of zero.
            energies[size_t(band)] = std::log(sum + 1e-10f);
        }
        Cepstrum result {};
        for (int c = 0; c < cepstra; ++c) {
            float sum = 0.0f;
            for (int band = 0; band < melBands; ++band)
                sum += m_dct[size_t(c)][size_t(band)] * energies[size_t(band)];
            result[size_t(c)] = sum;
        }
        return result;
    }

private:
    std::vector<float> m_window;
    std::vector<std::vector<float>> m_filters;
    std::vector<std::vector<float>> m_dct;
};

// A piece of speech with its speaker vector. Both bounds index the list of speech frames, not the
// recording's frames.
struct Window
{
    int64_t firstFrame;
    int64_t endFrame; // exclusive
    std::vector<float> vector;
};

float euclideanDistance(const std::vector<float> &a, const std::vector<float> &b)
{
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

std::vector<std::vector<float>> distanceMatrix(const std::vector<std::vector<float>> &items)
{
    const size_t n = items.size();
    std::vector<std::vector<float>> distance(n, std::vector<float>(n, 0.0f));
    for (size_t i = 0; i < n; ++i) {
        // Each pair is computed once and stored in both halves, because the merging code reads
        // whole rows.
        for (size_t j = i + 1; j < n; ++j)
            distance[i][j] = distance[j][i] = euclideanDistance(items[i], items[j]);
    }
    return distance;
}

// Average-linkage agglomerative clustering of weighted items, all the way down to one cluster: the merges in
// the order they happen (the surviving item first).
struct Merge
{
    // The search looks only at pairs with the survivor's index below the absorbed one's. An
    // absorbed item takes no part in later merges.
    size_t survivor;
    size_t absorbed;
    float distance;
};

// The matrix is taken by value because rows are overwritten as clusters merge. Weights are the
// initial cluster sizes, so a long piece pulls an average more than a short one.
std::vector<Merge> mergeOrder(std::vector<std::vector<float>> distance, const std::vector<float> &weights)
{
    const size_t n = distance.size();
    std::vector<bool> alive(n, true);
    std::vector<float> size = weights;
    std::vector<Merge> merges;
    for (size_t clusters = n; clusters > 1; --clusters) {
        float best = std::numeric_limits<float>::max();
        size_t bestI = 0, bestJ = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!alive[i])
                continue;
            for (size_t j = i + 1; j < n; ++j) {
                // The strict comparison lets the first pair found win a tie, so equal input gives
                // the same merges.
                if (alive[j] && distance[i][j] < best) {
                    best = distance[i][j];
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        for (size_t k = 0; k < n; ++k) {
            if (!alive[k] || k == bestI || k == bestJ)
                continue;
            // The distance from the joined cluster to k, weighted by size: 300 frames at distance
            // 4 and 100 at distance 8 give (1200 + 800) / 400 = 5.
            const float merged
                = (size[bestI] * distance[bestI][k] + size[bestJ] * distance[bestJ][k]) / (size[bestI] + size[bestJ]);
            distance[bestI][k] = distance[k][bestI] = merged;
        }
        size[bestI] += size[bestJ];
        alive[bestJ] = false;
        merges.push_back({ bestI, bestJ, best });
    }
    return merges;
}

// Cluster numbers after all but the last count - 1 merges, numbered by first item, so they do not depend on
// the order of merges.
std::vector<int> clustersAt(size_t count, size_t itemCount, const std::vector<Merge> &merges)
{
    std::vector<size_t> parent(itemCount);
    std::iota(parent.begin(), parent.end(), size_t(0));
    // Each merge removes one cluster, so going from 5 items to 2 clusters applies the first 3. A
    // count at or above the item count applies none and leaves every item by itself.
    const size_t applied = itemCount > count ? itemCount - count : 0;
    for (size_t m = 0; m < applied && m < merges.size(); ++m)
        parent[merges[m].absorbed] = merges[m].survivor;
    std::vector<int> numbers(itemCount, -1);
    std::vector<int> result(itemCount);
    int next = 0;
    for (size_t i = 0; i < itemCount; ++i) {
        size_t root = i;
        // Follows the merges to the surviving item. This ends because an absorbed item is given a
        // parent only once and never survives a later merge.
        while (parent[root] != root)
            root = parent[root];
        if (numbers[root] < 0)
            numbers[root] = next++;
        result[i] = numbers[root];
    }
    return result;
}

std::vector<int> clusterItems(const std::vector<std::vector<float>> &items, const std::vector<float> &weights,
                              const SpeakerDiarizerConfiguration &configuration)
{
    if (items.empty())
        return {};
    const std::vector<std::vector<float>> distance = distanceMatrix(items);
    const std::vector<Merge> merges = mergeOrder(distance, weights);
    // A requested count is raised to at least 1 and is not limited by maximumSpeakers.
    if (configuration.speakerCount)
        return clustersAt(size_t(std::max(1, *configuration.speakerCount)), items.size(), merges);
    // Without a count: merge while clusters are nearer than the threshold (average linkage only grows).
    size_t applied = 0;
    while (applied < merges.size() && merges[applied].distance <= configuration.distanceThreshold)
        ++applied;
    // Ten items with 7 merges under the threshold leave 3 clusters. If more than eight remain,
    // further merges are applied past the threshold until eight are left. At least one is left,
    // since n items have n - 1 merges.
    const size_t bestCount = std::min(items.size() - applied, maximumSpeakers);
    return clustersAt(bestCount, items.size(), merges);
}

} // namespace

ClusteringSpeakerDiarizer::ClusteringSpeakerDiarizer(const SpeakerDiarizerConfiguration &configuration)
    : m_configuration(configuration)
{ }

// There are no model files to load, so this only honours a cancellation.
void ClusteringSpeakerDiarizer::prepareModels(const CancellationToken &cancellation)
{
    cancellation.throwIfCancelled();
}

// Returns spans in time order, or none without speech. Cancellation is tested between stages;
// clustering takes no token, so a cancel that arrives during it is noticed only afterwards.
QList<SpeakerSpan> ClusteringSpeakerDiarizer::process(std::span<const float> samples,
                                                      const CancellationToken &cancellation) const
{
    cancellation.throwIfCancelled();
    VoiceActivityDetector::Settings settings;
    settings.bridgeSeconds = 0.25f;
    settings.minimumSpeechSeconds = 0.15f;
    settings.paddingSeconds = 0.05f;
    const QList<VoiceActivityDetector::Region> regions = VoiceActivityDetector::detect(samples, settings);
    if (regions.isEmpty())
        return {};
    cancellation.throwIfCancelled();

    // Cepstra of the speech frames only, normalised over the whole recording so that the channel and the
    // recording level do not look like speakers.
    struct SpeechFrame
    {
        // The position in the recording, counted in hops. Neighbours in the list whose numbers
        // differ by more than one have a pause between them.
        int64_t frame;
        Cepstrum cepstrum;
    };
    std::vector<SpeechFrame> frames;
    {
        const CepstralAnalyser analyser;
        std::vector<std::complex<float>> buffer;
        for (const VoiceActivityDetector::Region &region : regions) {
            // Only whole hops inside the region become frames, though the 25 ms window may read
            // past the region's end. A remainder shorter than a hop is dropped.
            for (int64_t start = region.startSample; start + hopSamples <= region.endSample; start += hopSamples)
                frames.push_back({ start / hopSamples, analyser.frame(samples, start, buffer) });
            cancellation.throwIfCancelled();
        }
    }
    // Possible even with regions, if none holds a full hop; the averages below would otherwise
    // divide by zero.
    if (frames.empty())
        return {};
    Cepstrum mean {}, deviation {};
    for (const SpeechFrame &frame : frames) {
        for (int c = 0; c < cepstra; ++c)
            mean[size_t(c)] += frame.cepstrum[size_t(c)];
    }
    for (float &value : mean)
        value /= float(frames.size());
    for (const SpeechFrame &frame : frames) {
        for (int c = 0; c < cepstra; ++c)
            deviation[size_t(c)] += std::pow(frame.cepstrum[size_t(c)] - mean[size_t(c)], 2.0f);
    }
    // The added constant prevents a division by zero for a coefficient that does not vary.
    for (float &value : deviation)
        value = std::sqrt(value / float(frames.size())) + 1e-6f;
    for (SpeechFrame &frame : frames) {
        for (int c = 0; c < cepstra; ++c)
            frame.cepstrum[size_t(c)] = (frame.cepstrum[size_t(c)] - mean[size_t(c)]) / deviation[size_t(c)];
    }
    cancellation.throwIfCancelled();

    // Speaker vectors: mean and spread of the cepstra over pieces of speech. A stretch of speech between pauses
    // usually has one speaker, so pieces follow the pauses and are cut only to keep them a few seconds long.
    std::vector<Window> windows;
    const auto frameCount = int64_t(frames.size());
    {
        int64_t regionFirst = 0;
        // Runs one step past the last frame so that the final stretch is closed as well. The
        // bounds test comes first and keeps that step from reading beyond the list.
        for (int64_t f = 1; f <= frameCount; ++f) {
            if (f < frameCount && frames[size_t(f)].frame == frames[size_t(f - 1)].frame + 1)
                continue;
            const int64_t length = f - regionFirst;
            // Rounds up and divides evenly, so no short remainder is left over: 700 frames become
            // 3 pieces, 0–233, 233–466 and 466–700. Each end is the next piece's first frame, so
            // none is lost or repeated.
            const int64_t pieces = std::max<int64_t>(1, (length + maximumPieceFrames - 1) / maximumPieceFrames);
            for (int64_t p = 0; p < pieces; ++p) {
                const int64_t first = regionFirst + length * p / pieces;
                const int64_t end = regionFirst + length * (p + 1) / pieces;
                if (end > first)
                    windows.push_back({ first, end, {} });
            }
            regionFirst = f;
        }
    }
    for (Window &window : windows) {
        // Holds 38 values: 19 means followed by 19 standard deviations.
        std::vector<float> vector(2 * cepstra, 0.0f);
        for (int64_t f = window.firstFrame; f < window.endFrame; ++f) {
            for (int c = 0; c < cepstra; ++c)
                vector[size_t(c)] += frames[size_t(f)].cepstrum[size_t(c)];
        }
        const auto count = float(window.endFrame - window.firstFrame);
        for (int c = 0; c < cepstra; ++c)
            vector[size_t(c)] /= count;
        // A second pass, because the deviations need the finished means from the first half of the
        // vector.
        for (int64_t f = window.firstFrame; f < window.endFrame; ++f) {
            for (int c = 0; c < cepstra; ++c)
                vector[size_t(cepstra + c)]
                    += std::pow(frames[size_t(f)].cepstrum[size_t(c)] - vector[size_t(c)], 2.0f);
        }
        for (int c = 0; c < cepstra; ++c)
            vector[size_t(cepstra + c)] = std::sqrt(vector[size_t(cepstra + c)] / count);
        window.vector = std::move(vector);
    }
    cancellation.throwIfCancelled();

    // A piece of under a second (a "yes", a name) gives a noisy vector that would found a speaker of its own:
    // only longer pieces are clustered, and the frame pass below gives short ones to the speaker they sound like.
    std::vector<size_t> reliable;
    for (size_t w = 0; w < windows.size(); ++w) {
        if (windows[w].endFrame - windows[w].firstFrame >= minimumClusteredPieceFrames)
            reliable.push_back(w);
    }
    // When every piece is short, all of them are clustered, so there is still at least one
    // speaker.
    if (reliable.empty()) {
        reliable.resize(windows.size());
        std::iota(reliable.begin(), reliable.end(), size_t(0));
    }

    // Long recordings: the clustering's matrix grows with the square of its items, so at most a fixed number of
    // pieces, spread evenly over the recording, are clustered; the frame pass below still labels every piece.
    // Averaging neighbouring pieces instead was measured to blend the voices of quick exchanges into one.
    std::vector<std::vector<float>> items;
    std::vector<float> weights;
    // Empty for pieces that were not clustered; otherwise the index of their item.
    std::vector<std::optional<size_t>> itemOfWindow(windows.size());
    const size_t itemCount = std::min(reliable.size(), maximumClusteringItems);
    for (size_t i = 0; i < itemCount; ++i) {
        // With 3000 pieces and 1500 items this takes every second one. With no more pieces than
        // the limit it is simply i, so nothing is picked twice.
        const size_t w = reliable[i * reliable.size() / itemCount];
        itemOfWindow[w] = items.size();
        items.push_back(windows[w].vector);
        weights.push_back(float(windows[w].endFrame - windows[w].firstFrame));
    }
    const std::vector<int> itemCluster = clusterItems(items, weights, m_configuration);
    // Cluster numbers run from 0 without gaps, so the highest plus one is the count. It is at
    // least 1 here, because speech frames exist and so do items.
    const int clusterCount = itemCluster.empty() ? 0 : *std::max_element(itemCluster.begin(), itemCluster.end()) + 1;
    cancellation.throwIfCancelled();

    // One diagonal Gaussian per speaker over the frames of its windows, then every frame goes to the speaker
    // whose model explains the surrounding half second best: window edges are too coarse for short turns.
    std::vector<std::vector<double>> sums(size_t(clusterCount), std::vector<double>(cepstra, 0.0));
    std::vector<std::vector<double>> squares(size_t(clusterCount), std::vector<double>(cepstra, 0.0));
    std::vector<double> counts(size_t(clusterCount), 0.0);
    for (size_t w = 0; w < windows.size(); ++w) {
        // Pieces that were not clustered have no speaker yet and do not shape the models; their
        // frames get a label further down.
        if (!itemOfWindow[w])
            continue;
        const auto cluster = size_t(itemCluster[*itemOfWindow[w]]);
        for (int64_t f = windows[w].firstFrame; f < windows[w].endFrame; ++f) {
            for (int c = 0; c < cepstra; ++c) {
                // Summed in double, since long recordings add up a great many values and the
                // variance below is a difference of two sums.
                const double value = frames[size_t(f)].cepstrum[size_t(c)];
                sums[cluster][size_t(c)] += value;
                squares[cluster][size_t(c)] += value * value;
            }
            counts[cluster] += 1.0;
        }
    }
    const auto speakers = size_t(clusterCount);
    std::vector<std::vector<float>> means(speakers, std::vector<float>(size_t(cepstra)));
    std::vector<std::vector<float>> precisions(speakers, std::vector<float>(size_t(cepstra)));
    std::vector<float> logNormalisers(size_t(clusterCount), 0.0f);
    for (size_t k = 0; k < size_t(clusterCount); ++k) {
        const double count = std::max(1.0, counts[k]);
        for (int c = 0; c < cepstra; ++c) {
            const double m = sums[k][size_t(c)] / count;
            // Mean square minus squared mean. The floor stops a speaker with few or very uniform
            // frames from getting an extremely narrow model, and covers a slightly negative result
            // from rounding.
            const double variance = std::max(0.05, squares[k][size_t(c)] / count - m * m);
            means[k][size_t(c)] = float(m);
            precisions[k][size_t(c)] = float(1.0 / variance);
            // The part of the log density that depends only on the speaker. The 2π term is left
            // out because it is the same for all and cannot change which one wins.
            logNormalisers[k] -= 0.5f * float(std::log(variance));
        }
    }
    std::vector<std::vector<float>> likelihoods(size_t(clusterCount), std::vector<float>(frames.size()));
    for (size_t f = 0; f < frames.size(); ++f) {
        for (size_t k = 0; k < size_t(clusterCount); ++k) {
            float sum = logNormalisers[k];
            for (int c = 0; c < cepstra; ++c) {
                const float difference = frames[f].cepstrum[size_t(c)] - means[k][size_t(c)];
                // A squared distance from the speaker's mean, counted more heavily in coefficients
                // where that speaker varies little.
                sum -= 0.5f * difference * difference * precisions[k][size_t(c)];
            }
            likelihoods[k][f] = sum;
        }
    }
    cancellation.throwIfCancelled();

    std::vector<int> frameLabel(frames.size(), 0);
    {
        // Double keeps rounding errors small, as values are added and subtracted over the whole
        // recording.
        std::vector<double> running(size_t(clusterCount), 0.0);
        const auto half = int64_t(smoothingFrames / 2);
        const int64_t total = frameCount;
        // Sliding sums over [f - half, f + half] of the speech frames.
        for (int64_t f = 0; f < std::min(total, half); ++f) {
            for (size_t k = 0; k < size_t(clusterCount); ++k)
                running[k] += likelihoods[k][size_t(f)];
        }
        for (int64_t f = 0; f < total; ++f) {
            // The sums start with frames 0 to 24, so frame 0 adds frame 25. At frame 100, number
            // 125 enters and 74 leaves, which makes the window 75 to 125, or 51 frames. Near
            // either end the window is shorter, for all speakers alike.
            const int64_t entering = f + half;
            const int64_t leaving = f - half - 1;
            for (size_t k = 0; k < size_t(clusterCount); ++k) {
                if (entering < total)
                    running[k] += likelihoods[k][size_t(entering)];
                if (leaving >= 0)
                    running[k] -= likelihoods[k][size_t(leaving)];
            }
            // On a tie the lower speaker number wins.
            frameLabel[size_t(f)] = int(std::max_element(running.begin(), running.end()) - running.begin());
        }
    }

    // Runs of one label over consecutive speech frames; too-short runs join the run before them.
    struct Run
    {
        int64_t first;
        int64_t end; // exclusive, in speech-frame indices
        int label;
    };
    std::vector<Run> runs;
    for (int64_t f = 0; f < frameCount; ++f) {
        if (!runs.empty() && runs.back().label == frameLabel[size_t(f)])
            runs.back().end = f + 1;
        else
            runs.push_back({ f, f + 1, frameLabel[size_t(f)] });
    }
    std::vector<Run> merged;
    for (const Run &run : runs) {
        // Comparing with the last merged run also rejoins a speaker around a short interruption:
        // label 0 for 200 frames, 1 for 10 and 0 for 150 become one run of 360 frames.
        if (!merged.empty() && (run.end - run.first < minimumTurnFrames || merged.back().label == run.label))
            merged.back().end = run.end;
        else
            merged.push_back(run);
    }
    // The first run has none before it, so if it is still short it takes the label of the one
    // after. Checking it alone is enough, as later entries were added only with at least the
    // minimum length.
    if (merged.size() > 1 && merged.front().end - merged.front().first < minimumTurnFrames) {
        merged[1].first = merged.front().first;
        merged.erase(merged.begin());
    }

    // Back to time: a span per stretch of contiguous speech frames within a run.
    QList<SpeakerSpan> spans;
    for (const Run &run : merged) {
        int64_t spanFirst = run.first;
        for (int64_t f = run.first + 1; f <= run.end; ++f) {
            // The test for the run's end must come first, since f may then equal the size of the
            // frame list.
            const bool broken = f == run.end || frames[size_t(f)].frame != frames[size_t(f - 1)].frame + 1;
            if (!broken)
                continue;
            SpeakerSpan span;
            // Numbers may have gaps, because a cluster can end up winning no frames or only runs
            // that were merged away.
            span.speakerLabel = QStringLiteral("S%1").arg(run.label);
            span.start = float(frames[size_t(spanFirst)].frame * hopSamples) / float(sampleRate);
            // The end is that of the last frame, hence the + 1: recording frames 150 to 249 give
            // 1.5 s to 2.5 s.
            span.end = float((frames[size_t(f - 1)].frame + 1) * hopSamples) / float(sampleRate);
            spans.append(span);
            spanFirst = f;
        }
    }
    return spans;
}
