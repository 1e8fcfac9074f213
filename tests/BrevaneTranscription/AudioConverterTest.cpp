/*
 * Checks that audio and video files become mono float samples at 16 kHz, and that unusable files
 * raise an error that names the problem. Each test writes its media into the fixture's folder,
 * converts it and judges the samples by count, range or energy instead of comparing exact values,
 * since resampling and lossy codecs shift them slightly. The fixture skips its tests when the
 * ffmpeg tool is absent.
 */
#include <BrevaneTranscription/AudioConversionError.h>
#include <BrevaneTranscription/AudioConverter.h>

#include "support/TemporaryFolder.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using QuilletTest::TemporaryFolder;

namespace {

// Media files are made at test time by the ffmpeg command-line tool from generated signals.
class AudioConverterTest : public ::testing::Test
{
protected:
    // A skip raised here also keeps the test body from running, so the tests can call make()
    // without checking for the tool again.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is needed to make the media files";
    }

    // Runs ffmpeg with the given inputs and codecs and returns the output path, which must come
    // last on the command line. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value; a failed run is reported here and the test goes on.
    QString make(const QString &name, const QStringList &arguments) const
    {
        const QString path = m_folder.filePath(name);
        QProcess ffmpeg;
        // Only errors are printed, so the stderr text shown on failure is the cause alone; -y
        // keeps ffmpeg from asking before it overwrites.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") } + arguments
                         + QStringList { path });
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    TemporaryFolder m_folder;
};

TEST_F(AudioConverterTest, ResamplesAndDownmixesToClampedMono)
{
    // One second of a full-scale square wave on both channels at 44.1 kHz: downmixing adds the channels, which
    // would overshoot without the clamp.
    const QString stereo = make(
        QStringLiteral("stereo.wav"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral(
              "aevalsrc=if(lt(mod(t\\,0.01)\\,0.005)\\,1\\,-1)|if(lt(mod(t\\,0.01)\\,0.005)\\,1\\,-1):s=44100:d=1"),
          QStringLiteral("-c:a"), QStringLiteral("pcm_f32le") });

    const std::vector<float> samples = AudioConverter().convert(stereo);

    // One second gives 44100 input frames and 16000 output samples; the margin of 2 allows for
    // rounding at the ends of the resampler.
    EXPECT_NEAR(double(samples.size()), 16000.0, 2.0);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GE(*low, -1.0f);
    EXPECT_LE(*high, 1.0f);
    // The range checks alone would pass for silence, so the peak must also stay near full scale.
    EXPECT_GT(*high, 0.9f);
}

TEST_F(AudioConverterTest, TakesTheAudioTrackOfAVideo)
{
    // Two seconds of sound at 48 kHz should come out as 2 × 16000 = 32000 samples, with the
    // picture stream ignored.
    const QString video
        = make(QStringLiteral("interview.mp4"),
               { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc=size=64x48:rate=10:duration=2"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                 QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=2"),
                 QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                 QStringLiteral("-shortest") });

    const std::vector<float> samples = AudioConverter().convert(video);

    // The decoded count is the length, within the codec's padding of a frame or two.
    EXPECT_NEAR(double(samples.size()), 32000.0, 800.0);
    double energy = 0.0;
    for (const float sample : samples)
        energy += double(sample) * double(sample);
    // The generator's sine has an amplitude of 1/8: a mean square of about 0.0078.
    EXPECT_NEAR(energy / double(samples.size()), 0.0078, 0.002);
}

TEST_F(AudioConverterTest, NamesTheProblemOfFilesItCannotUse)
{
    // This file is a readable video, so the missing track has to be told apart from a file that
    // cannot be opened at all.
    const QString silentVideo = make(QStringLiteral("silent.mp4"),
                                     { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc=size=64x48:rate=10:duration=1"), QStringLiteral("-c:v"),
                                       QStringLiteral("mpeg4") });
    // The extension claims audio but the content is text, so the name alone must not decide.
    const QString text = m_folder.writeFile(QStringLiteral("notes.mp3"), "These are notes, not audio.\n");
    const QString empty = m_folder.writeFile(QStringLiteral("empty.wav"), QByteArray());

    struct Row
    {
        QString path;
        AudioConversionError::Reason reason;
        // The message shows just the file name, while path() must return the full path that was
        // passed in.
        QString message;
    };
    const std::vector<Row> rows {
        { silentVideo, AudioConversionError::Reason::NoAudioTrack,
          QStringLiteral("“silent.mp4” has no audio track to transcribe.") },
        { text, AudioConversionError::Reason::Unreadable,
          QStringLiteral("“notes.mp3” could not be read as an audio or video file.") },
        { empty, AudioConversionError::Reason::Unreadable,
          QStringLiteral("“empty.wav” could not be read as an audio or video file.") },
        { m_folder.filePath(QStringLiteral("missing.wav")), AudioConversionError::Reason::Unreadable,
          QStringLiteral("“missing.wav” could not be read as an audio or video file.") },
    };
    for (const Row &row : rows) {
        // Only the expected exception type is caught; any other escapes and fails the test.
        // ADD_FAILURE lets the remaining rows run when a file converts by mistake.
        try {
            AudioConverter().convert(row.path);
            ADD_FAILURE() << "converted " << row.path.toStdString();
        } catch (const AudioConversionError &error) {
            EXPECT_EQ(error.reason(), row.reason) << row.path.toStdString();
            // The message contains curly quotes, so what() has to be read as UTF-8.
            EXPECT_EQ(QString::fromUtf8(error.what()), row.message);
            EXPECT_EQ(error.path(), row.path);
        }
    }
}

} // namespace
