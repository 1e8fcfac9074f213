#include "EditorPlaybackHook.h"

#include "PlaybackController.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorView.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneSymbol.h"

#include <QAction>
#include <QCoreApplication>

namespace {

QIcon symbol(const QString &name)
{
    QIcon icon;
    icon.addPixmap(BrevaneSymbol::pixmap(name, 16, BrevaneColor::inkSoft().current(), 2.0));
    return icon;
}

} // namespace

PlaybackController *attachPlayback(TranscriptEditorView &view, TranscriptEditorState &state)
{
    auto *playback = new PlaybackController(state);
    QObject::connect(&view, &TranscriptEditorView::playbackToggleRequested, playback,
                     &PlaybackController::togglePlayback);
    QObject::connect(&view, &TranscriptEditorView::playFromLineRequested, playback, &PlaybackController::playFromLine);
    QAction *play = view.findChild<QAction *>(QStringLiteral("play"));
    view.setPlaybackUnavailableReason(playback->unavailableReason());
    const auto present = [play, playback] {
        if (!play)
            return;
        const bool playing = playback->isPlaying();
        play->setText(playing ? QCoreApplication::translate("TranscriptEditor", "Pause")
                              : QCoreApplication::translate("TranscriptEditor", "Play"));
        play->setIcon(symbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
        // A file that is there but cannot be heard: say why instead of a button that does nothing.
        if (const std::optional<QString> reason = playback->unavailableReason()) {
            play->setEnabled(false);
            play->setToolTip(*reason);
        }
    };
    QObject::connect(playback, &PlaybackController::playingChanged, play, present);
    present();
    // Leaving the recording deletes the state and with it the controller, which stops the audio.
    return playback;
}
