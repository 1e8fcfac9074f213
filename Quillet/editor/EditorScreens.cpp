// This family's screens as the router builds them.
#include "EditorPlaybackHook.h"
#include "EditorSuggestionHook.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorView.h"

#include "app/Navigator.h"
#include "app/ProjectSession.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::transcriptEditor(const ScreenContext &context, QWidget *parent)
{
    const std::optional<Recording> recording = context.navigator.recording(context.destination.recordingId());
    if (!recording)
        return nullptr;
    // One editor per visit: its state lives exactly as long as the screen.
    auto *state = new TranscriptEditorState(context.session, *recording);
    auto *view = new TranscriptEditorView(*state, &context.navigator, parent);
    state->setParent(view);
    attachPlayback(*view, *state);
    attachSuggestions(*view, *state);
    // Another screen asked to open this recording at a line: the editor scrolls there once the line is loaded.
    if (const std::optional<QUuid> line = context.navigator.pendingScrollSegmentId()) {
        state->requestScroll(*line);
        context.navigator.consumeScrollSegment();
    }
    return view;
}
