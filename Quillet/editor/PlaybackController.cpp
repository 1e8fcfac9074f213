#include "PlaybackController.h"

#include "TranscriptEditorState.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <limits>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("TranscriptEditor", text);
}

} // namespace

PlaybackController::PlaybackController(TranscriptEditorState &editor, Options options)
    : QObject(&editor)
    , m_editor(editor)
    , m_options(options)
{
    // The FFmpeg backend crashes without an audio device; GStreamer copes. Qt reads this when multimedia is
    // first used, so it is set before anything below touches it.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    m_ticker.setInterval(tickMilliseconds);
    connect(&m_ticker, &QTimer::timeout, this, &PlaybackController::tick);
}

PlaybackController::~PlaybackController()
{
    m_ticker.stop();
    if (m_player)
        m_player->stop();
}

std::optional<QString> PlaybackController::unavailableReason() const
{
    if (!m_editor.hasMedia())
        return translated("The recording's audio file isn't in the project, so it can't be played.");
    if (m_options.requireAudioDevice && QMediaDevices::audioOutputs().isEmpty())
        return translated("No audio output device was found, so playback is off. Connect speakers or headphones, "
                          "then open the recording again.");
    return std::nullopt;
}

QMediaPlayer *PlaybackController::ensurePlayer()
{
    if (m_player)
        return m_player;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(m_editor.mediaPath()));
    connect(m_player, &QMediaPlayer::seekableChanged, this, &PlaybackController::applyPendingSeek);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &PlaybackController::applyPendingSeek);
    m_ticker.start();
    return m_player;
}

void PlaybackController::seekTo(qint64 milliseconds)
{
    if (m_player->isSeekable()) {
        m_pendingSeek.reset();
        m_player->setPosition(milliseconds);
        return;
    }
    // A player made a moment ago has not loaded its media yet: the seek waits for it.
    m_pendingSeek = milliseconds;
}

void PlaybackController::applyPendingSeek()
{
    if (!m_pendingSeek || !m_player || !m_player->isSeekable())
        return;
    const qint64 target = *m_pendingSeek;
    m_pendingSeek.reset();
    m_player->setPosition(target);
}

void PlaybackController::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void PlaybackController::togglePlayback()
{
    if (!available())
        return;
    if (m_player) {
        if (m_playing)
            m_player->pause();
        else
            m_player->play();
        m_ticker.start();
        setPlaying(!m_playing);
        return;
    }
    ensurePlayer()->play();
    setPlaying(true);
}

void PlaybackController::playFromLine(const QUuid &lineId)
{
    const Segment *line = m_editor.segment(lineId);
    if (!line || !available())
        return;
    QMediaPlayer *player = ensurePlayer();
    seekTo(qint64(line->start * 1000.0));
    player->play();
    m_ticker.start();
    setPlaying(true);
    // The jump is seen at once, not half a second later.
    m_editor.setPlaybackTime(line->start);
}

void PlaybackController::stop()
{
    m_ticker.stop();
    if (m_player)
        m_player->pause();
    setPlaying(false);
    m_editor.setPlaybackTime(-std::numeric_limits<double>::infinity());
}

qint64 PlaybackController::positionMilliseconds() const
{
    return m_player ? m_player->position() : 0;
}

void PlaybackController::tick()
{
    // Until a waiting seek lands the player reports the start of the media, not the line asked for.
    if (m_player && !m_pendingSeek)
        m_editor.setPlaybackTime(double(m_player->position()) / 1000.0);
}
