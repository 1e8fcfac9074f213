#pragma once

class SuggestionState;
class TranscriptEditorState;
class TranscriptEditorView;

// Gives the editor screen its conversation with the local model: the server is probed when the screen is built,
// and while no server is found the toolbar offers "Set Up Local AI…", which opens the setup sheet; its Re-check
// probes again and the sheet follows the answer.
SuggestionState *attachSuggestions(TranscriptEditorView &view, TranscriptEditorState &state);
