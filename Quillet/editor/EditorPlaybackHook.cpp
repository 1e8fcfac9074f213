#include "EditorPlaybackHook.h"

#include "PlaybackController.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorView.h"

PlaybackController *attachPlayback(TranscriptEditorView &view, TranscriptEditorState &state)
{
    auto *playback = new PlaybackController(state);
    QObject::connect(&view, &TranscriptEditorView::playbackToggleRequested, playback,
                     &PlaybackController::togglePlayback);
    QObject::connect(&view, &TranscriptEditorView::playFromLineRequested, playback, &PlaybackController::playFromLine);
    QObject::connect(playback, &PlaybackController::playingChanged, &view, &TranscriptEditorView::setPlaying);
    // A file that is there but cannot be heard: Play stays off and says why instead of doing nothing.
    view.setPlaybackUnavailableReason(playback->unavailableReason());
    // Leaving the recording deletes the state and with it the controller, which stops the audio.
    return playback;
}
