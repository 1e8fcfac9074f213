// This family's screens as the router builds them.
#include "SemanticSearchView.h"
#include "app/ProjectViewState.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::semanticSearch(const ScreenContext &context, QWidget *parent)
{
    ProjectViewState &window = context.window;
    return new SemanticSearchView(
        context.session,
        [&window](const QUuid &recordingId, const QUuid &segmentId) { window.openSegment(recordingId, segmentId); },
        parent);
}
