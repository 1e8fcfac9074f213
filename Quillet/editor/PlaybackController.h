#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

class QAudioOutput;
class QMediaPlayer;
class TranscriptEditorState;

// Plays one visit's recording and tells the editor, twice a second, where the audio is, so the line being spoken
// is highlighted and followed. The player is made on first use. Without the media file or without any audio
// output the controls are off and say why; nothing is created, so nothing can hang.
class PlaybackController : public QObject
{
    Q_OBJECT

public:
    static constexpr int tickMilliseconds = 500;

    struct Options
    {
        // Tests on machines without sound play into the backend's own sink.
        bool requireAudioDevice = true;
    };

    explicit PlaybackController(TranscriptEditorState &editor, Options options = Options { true });
    ~PlaybackController() override;

    // Why Play, Follow Playback and the timecodes are off; nothing when playback works.
    std::optional<QString> unavailableReason() const;
    bool available() const { return !unavailableReason(); }

    bool isPlaying() const { return m_playing; }
    bool hasPlayer() const { return m_player != nullptr; }
    // Play/Pause: follows the presses, not the player's state (at the end of the media it still says Pause).
    void togglePlayback();
    // A line's timecode: an exact seek to the line's start, then play.
    void playFromLine(const QUuid &lineId);
    // The editor goes away: pause, stop following, clear the playing line.
    void stop();
    // One observation of the player's position (the timer calls it; tests may too).
    void tick();
    qint64 positionMilliseconds() const;

signals:
    void playingChanged(bool playing);

private:
    QMediaPlayer *ensurePlayer();
    void setPlaying(bool playing);
    void seekTo(qint64 milliseconds);
    void applyPendingSeek();

    TranscriptEditorState &m_editor;
    Options m_options;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QTimer m_ticker;
    bool m_playing = false;
    // A seek asked for before the new player has loaded its media; the backend would drop it.
    std::optional<qint64> m_pendingSeek;
};
