// This family's screens as the router builds them.
#include "ProjectDashboardView.h"
#include "ResearchHomeState.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::researchHome(const ScreenContext &context, QWidget *parent)
{
    auto *view = new ProjectDashboardView(*new ResearchHomeState(context.navigator), parent);
    // The state lives exactly as long as its view.
    view->state().setParent(view);
    return view;
}
