// This family's screens as the router builds them.
#include "SemanticSearchView.h"
#include "app/Navigator.h"
#include "app/ScreenFamilies.h"

// Builds the semantic search screen for the router; its callback holds the navigator by reference,
// so the navigator must outlive the screen.
QWidget *ScreenFamilies::semanticSearch(const ScreenContext &context, QWidget *parent)
{
    Navigator &window = context.navigator;
    return new SemanticSearchView(
        context.session,
        [&window](const QUuid &recordingId, const QUuid &segmentId) { window.openSegment(recordingId, segmentId); },
        parent);
}
