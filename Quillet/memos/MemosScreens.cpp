// This family's screens as the router builds them.
#include "ResearchMemosState.h"
#include "ResearchMemosView.h"
#include "app/Navigator.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::researchMemos(const ScreenContext &context, QWidget *parent)
{
    Navigator &window = context.navigator;
    // The memo another screen asked for serves this first load only; the router clears it once built.
    auto state = std::make_unique<ResearchMemosState>(context.session, window.pendingMemoId());
    state->setNavigation([&window](const QUuid &findingId) { window.openFinding(findingId); },
                         [&window](const QUuid &recordingId) { window.openRecording(recordingId); });
    auto *view = new ResearchMemosView(std::move(state), parent);
    view->state().loadData();
    return view;
}
