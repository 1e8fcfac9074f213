// This family's screens as the router builds them.
#include "ResearchQuestionsState.h"
#include "ResearchQuestionsView.h"
#include "app/Navigator.h"
#include "app/ScreenFamilies.h"

// The callbacks hold the navigator by reference, so it has to outlive the view that ends up owning
// the state. They are set before the state is handed over, so that they are in place when loading
// starts.
QWidget *ScreenFamilies::researchQuestions(const ScreenContext &context, QWidget *parent)
{
    Navigator &window = context.navigator;
    auto state = std::make_unique<ResearchQuestionsState>(context.session);
    ResearchQuestionsState::Navigation navigation;
    navigation.onOpenFindings = [&window] { window.setSelection(ProjectSidebarItem::findings()); };
    navigation.onOpenFinding = [&window](const QUuid &findingId) { window.openFinding(findingId); };
    navigation.onOpenMemo = [&window](const QUuid &memoId) { window.openMemo(memoId); };
    navigation.onOpenSegment
        = [&window](const QUuid &recordingId, const QUuid &segmentId) { window.openSegment(recordingId, segmentId); };
    navigation.onQuestionsChanged = [&window] { window.refreshDashboardStats(); };
    state->setNavigation(std::move(navigation));
    auto *view = new ResearchQuestionsView(std::move(state), parent);
    // The state was moved into the view, which leaves the local pointer null; it is reached
    // through the view from here on.
    view->state().loadData();
    return view;
}
