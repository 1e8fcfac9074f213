#pragma once

class SuggestionState;
class TranscriptEditorState;
class TranscriptEditorView;

// Gives the editor screen its conversation with the local model: the view draws the cards and offers Suggest,
// Suggest All and, while no server is found, the setup sheet; the server is probed when the screen is built.
SuggestionState *attachSuggestions(TranscriptEditorView &view, TranscriptEditorState &state);
