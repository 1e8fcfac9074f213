/*
 * Runs VoiceActivityDetector::detect on synthetic 16 kHz audio and checks the sample ranges it
 * returns. The tones helper turns bursts given in seconds into samples, so the expected ranges
 * follow from the burst edges and the settings.
 */
#include <BrevaneTranscription/VoiceActivityDetector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Region = VoiceActivityDetector::Region;

// A 200 Hz tone in the given seconds, silence elsewhere.
std::vector<float> tones(double totalSeconds, const std::vector<std::pair<double, double>> &bursts)
{
    std::vector<float> samples(size_t(totalSeconds * 16000.0), 0.0f);
    for (const auto &[from, to] : bursts) {
        // The index is not checked against the buffer, so a burst has to end within totalSeconds.
        for (auto i = size_t(from * 16000.0); i < size_t(to * 16000.0); ++i)
            samples[i] = 0.3f * float(std::sin(2.0 * std::numbers::pi * 200.0 * double(i) / 16000.0));
    }
    return samples;
}

TEST(VoiceActivityDetectorTest, FindsSoundBridgesShortPausesAndPads)
{
    VoiceActivityDetector::Settings settings;
    settings.bridgeSeconds = 0.3f;
    settings.paddingSeconds = 0.1f;
    settings.minimumSpeechSeconds = 0.1f;

    // A 0.2 s pause is bridged, a 1 s pause is not, a 50 ms click is dropped.
    const auto samples = tones(6.0, { { 1.0, 2.0 }, { 2.2, 3.0 }, { 4.0, 4.5 }, { 5.5, 5.55 } });
    // The first two bursts merge into 1.0 to 3.0 s, and padding widens that to 0.9 to 3.1 s, or
    // samples 14400 to 49600. The third becomes 3.9 to 4.6 s, or 62400 to 73600.
    EXPECT_EQ(VoiceActivityDetector::detect(samples, settings), QList<Region>({ { 14400, 49600 }, { 62400, 73600 } }));
}

TEST(VoiceActivityDetectorTest, SplitsLongRegionsAndFindsNothingInSilence)
{
    VoiceActivityDetector::Settings settings;
    settings.paddingSeconds = 0.0f;
    settings.maximumRegionSeconds = 4.0f;
    const QList<Region> regions = VoiceActivityDetector::detect(tones(11.0, { { 0.5, 10.5 } }), settings);
    // Ten seconds of tone under a 4 s limit need at least three regions; where the cuts fall is
    // left open.
    ASSERT_GE(regions.size(), 3);
    EXPECT_EQ(regions.front().startSample, 8000);
    EXPECT_EQ(regions.back().endSample, 168000);
    for (qsizetype i = 0; i < regions.size(); ++i) {
        EXPECT_LE(regions[i].endSample - regions[i].startSample, 4 * 16000);
        if (i > 0) {
            EXPECT_EQ(regions[i].startSample, regions[i - 1].endSample);
        }
    }

    EXPECT_TRUE(VoiceActivityDetector::detect(std::vector<float>(32000, 0.0f), settings).isEmpty());
    EXPECT_TRUE(VoiceActivityDetector::detect({}, settings).isEmpty());
}

} // namespace
