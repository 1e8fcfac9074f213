#include "../editor/EditorTestSupport.h"

#include <editor/EditorLineModel.h>
#include <editor/PlaybackController.h>
#include <editor/TranscriptEditorView.h>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTest>
#include <QtEndian>

#include <cmath>

using namespace EditorTest;

namespace {

// A mono 16-bit WAV of a quiet tone, long enough to play across several one-second lines.
void writeTone(const QString &path, double seconds)
{
    const int rate = 16'000;
    const qint32 samples = qint32(seconds * rate);
    QByteArray data(samples * 2, Qt::Uninitialized);
    for (qint32 index = 0; index < samples; ++index)
        qToLittleEndian<qint16>(qint16(2000 * std::sin(index * 440.0 * 2 * M_PI / rate)), data.data() + index * 2);
    QByteArray header;
    const auto u32 = [&](quint32 value) { header.append(reinterpret_cast<const char *>(&value), 4); };
    const auto u16 = [&](quint16 value) { header.append(reinterpret_cast<const char *>(&value), 2); };
    header.append("RIFF");
    u32(36 + data.size());
    header.append("WAVEfmt ");
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    header.append("data");
    u32(data.size());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header + data);
}

} // namespace

class PlaybackControllerTest : public EditorFixture
{
protected:
    // Eight one-second lines over a real audio file in the package.
    void openRecordingWithAudio()
    {
        QList<std::pair<QString, int>> lines;
        for (int index = 0; index < 8; ++index)
            lines.append({ QStringLiteral("Line %1").arg(index), 0 });
        const QUuid id = addRecording(lines);
        state = openEditor(id);
        writeTone(editor().mediaPath(), 8.5);
        ASSERT_TRUE(editor().hasMedia());
    }
};

TEST_F(PlaybackControllerTest, aMissingFileOrNoAudioDeviceTurnsPlaybackOffWithAReason)
{
    // The sample recording's media is not in the package.
    auto &missing = *new PlaybackController(editor()); // owned by its editor
    ASSERT_TRUE(missing.unavailableReason());
    EXPECT_TRUE(missing.unavailableReason()->contains(QStringLiteral("audio file")));
    missing.togglePlayback();
    missing.playFromLine(line(2).id);
    EXPECT_FALSE(missing.hasPlayer());
    EXPECT_FALSE(missing.isPlaying());

    openRecordingWithAudio();
    auto &needsDevice = *new PlaybackController(editor());
    if (QMediaDevices::audioOutputs().isEmpty()) {
        ASSERT_TRUE(needsDevice.unavailableReason());
        EXPECT_TRUE(needsDevice.unavailableReason()->contains(QStringLiteral("No audio output device")));
        needsDevice.togglePlayback();
        EXPECT_FALSE(needsDevice.hasPlayer());
    } else {
        EXPECT_FALSE(needsDevice.unavailableReason());
    }
}

TEST_F(PlaybackControllerTest, thePlayingLineFollowsTheAudioAndATimecodeSeeks)
{
    openRecordingWithAudio();
    auto *playback = new PlaybackController(editor(), PlaybackController::Options { false });
    QList<QUuid> scrolled;
    QObject::connect(&editor(), &TranscriptEditorState::scrollRequested, playback,
                     [&](const QUuid &id) { scrolled.append(id); });

    playback->playFromLine(line(3).id);
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_EQ(editor().playingSegmentId(), line(3).id);
    // The timer moves the highlight on as the audio reaches the next line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().playingSegmentId() == line(4).id; }, 5000))
        << "position " << playback->positionMilliseconds();
    EXPECT_GE(playback->positionMilliseconds(), 4000);
    EXPECT_TRUE(scrolled.contains(line(4).id));

    playback->togglePlayback();
    EXPECT_FALSE(playback->isPlaying());
    const qint64 paused = playback->positionMilliseconds();
    // A second player of the same file is the clock: once it has played 700 ms, a paused position that still
    // moved would show it.
    QMediaPlayer clock;
    QAudioOutput clockOutput;
    clock.setAudioOutput(&clockOutput);
    clock.setSource(QUrl::fromLocalFile(editor().mediaPath()));
    clock.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.position() >= 700; }, 30'000));
    EXPECT_LT(std::abs(playback->positionMilliseconds() - paused), 200);

    // A timecode while paused plays from that line; leaving clears the highlight.
    playback->playFromLine(line(1).id);
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_EQ(editor().playingSegmentId(), line(1).id);
    playback->stop();
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_FALSE(editor().playingSegmentId());
}

// In the editor: a click on a line's time code plays from that line, and the highlight moves on with the audio.
TEST_F(PlaybackControllerTest, aClickOnATimecodePlaysFromThatLine)
{
    openRecordingWithAudio();
    TranscriptEditorView view(editor(), nullptr);
    auto *playback = new PlaybackController(editor(), PlaybackController::Options { false });
    QObject::connect(&view, &TranscriptEditorView::playFromLineRequested, playback, &PlaybackController::playFromLine);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    TranscriptListView *list = view.list();
    list->settle();
    const QRect row = list->lineRect(line(5).id);
    ASSERT_FALSE(row.isEmpty());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 40, row.top() + 14));
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_EQ(editor().playingSegmentId(), line(5).id);
    EXPECT_NE(editor().selection().focus, line(5).id) << "the click plays; it does not select";
    // The player is new: the seek must wait for its media rather than be dropped, so it plays from 5 s, not 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback->positionMilliseconds() >= 5000; }, 2500))
        << "position " << playback->positionMilliseconds();
    EXPECT_EQ(editor().playingSegmentId(), line(5).id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().playingSegmentId() == line(6).id; }, 3000))
        << "position " << playback->positionMilliseconds();
}
