#pragma once

class PlaybackController;
class TranscriptEditorState;
class TranscriptEditorView;

// Gives the editor screen its player: Play/Pause and the line timecodes drive it, the button follows the presses,
// and a reason is shown when the recording cannot be played. The controller lives as long as the editor state.
PlaybackController *attachPlayback(TranscriptEditorView &view, TranscriptEditorState &state);
