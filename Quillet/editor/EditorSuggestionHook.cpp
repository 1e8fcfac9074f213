#include "EditorSuggestionHook.h"

#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorView.h"

SuggestionState *attachSuggestions(TranscriptEditorView &view, TranscriptEditorState &state)
{
    // The state lives and dies with the editor's state: leaving the recording ends Suggest All and its request.
    auto *suggestions = new SuggestionState(state);
    view.setSuggestions(suggestions);
    suggestions->probeAIEnvironment();
    return suggestions;
}
