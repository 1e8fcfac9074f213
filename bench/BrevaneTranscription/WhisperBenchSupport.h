#pragma once

#include <BrevaneTranscription/whisper/WhisperCheckpointWriter.h>
#include <BrevaneTranscription/whisper/WhisperKernels.h>
#include <BrevaneTranscription/whisper/WhisperLogMel.h>
#include <BrevaneTranscription/whisper/WhisperModel.h>

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

// What the speech engine's benchmarks share: their clock, the load they report beside every figure, the
// random checkpoint of the real large-v3-turbo shapes, written once and reused by every run, and the timed
// engine passes they measure on it.
namespace WhisperBench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The one-minute load average.
inline double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double oneMinute = -1;
    file >> oneMinute;
    return oneMinute;
}

inline QString randomCheckpointFolder()
{
    const QString folder = QDir::tempPath() + QLatin1String("/quillet-whisper-bench-large-v3-turbo");
    if (!QFile::exists(folder + QLatin1String("/complete"))) {
        std::fprintf(stderr, "Writing a random large-v3-turbo checkpoint to %s …\n", qPrintable(folder));
        WhisperCheckpointWriter::write(folder, WhisperCheckpointWriter::largeV3Turbo(), 20240930);
        QFile marker(folder + QLatin1String("/complete"));
        if (!marker.open(QIODevice::WriteOnly))
            std::abort();
    }
    return folder;
}

// A window of random log-mel input, the same every run.
inline std::vector<float> randomMel(int melCount)
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> mel(size_t(melCount) * WhisperLogMel::kWindowFrames);
    for (float &v : mel)
        v = value(generator);
    return mel;
}

// The prompt and `textTokens` text tokens of one window's word-alignment pass.
inline std::vector<int> alignmentTokens(const WhisperConfig &c, int textTokens)
{
    std::vector<int> tokens = { c.startOfTranscript, c.languageToken("en"), c.transcribe, c.noTimestamps };
    for (int i = 0; i < textTokens; ++i)
        tokens.push_back(1000 + i);
    tokens.push_back(c.endOfText);
    return tokens;
}

// One word-alignment pass over `tokens`; returns its seconds.
inline double alignmentPass(const WhisperModel &m, WhisperModel::DecoderState &decoder, const std::vector<int> &tokens)
{
    const WhisperConfig &c = m.config();
    const auto start = Clock::now();
    decoder.length = 0;
    std::vector<std::vector<float>> scores;
    const std::vector<float> hidden = m.decode(decoder, tokens.data(), int(tokens.size()), &scores);
    benchmark::DoNotOptimize(m.logits(hidden.data() + 3 * size_t(c.modelWidth), int(tokens.size()) - 4, c.endOfText));
    return secondsSince(start);
}

// Greedy decoding of `count` tokens after the prefix; returns seconds per token.
inline double tokenTime(const WhisperModel &m, WhisperModel::DecoderState &decoder, int count)
{
    const WhisperConfig &c = m.config();
    const int prefix[] = { c.startOfTranscript, c.languageToken("en"), c.transcribe };
    decoder.length = 0;
    m.decode(decoder, prefix, 3);
    const auto start = Clock::now();
    int next = c.timestampBegin;
    std::vector<float> logits;
    for (int i = 0; i < count; ++i) {
        m.decodeLogits(decoder, next, logits);
        next = WhisperKernels::argmax(logits.data(), c.endOfText);
    }
    return secondsSince(start) / count;
}

} // namespace WhisperBench
