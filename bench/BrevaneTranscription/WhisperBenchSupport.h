#pragma once

#include <BrevaneTranscription/whisper/WhisperCheckpointWriter.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

// What the speech engine's benchmarks share: their clock, the load they report beside every figure, and the
// random checkpoint of the real large-v3-turbo shapes, written once and reused by every run.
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

} // namespace WhisperBench
