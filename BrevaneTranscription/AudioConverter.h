#pragma once

#include <QString>

#include <vector>

// Turns any audio or video file into the recognizers' input: one list of 16 kHz mono float samples in ±1.
class AudioConverter
{
public:
    static constexpr int sampleRate = 16000;

    explicit AudioConverter(bool debugOutput = false);

    // The whole file's audio (a video's best audio track). Its length is what was decoded, whatever the
    // container claims. Throws AudioConversionError.
    std::vector<float> convert(const QString &path) const;

private:
    bool m_debugOutput;
};
