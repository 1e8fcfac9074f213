// This family's screens as the router builds them.
#include "ResearchHomeState.h"
#include "ResearchHomeView.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::researchHome(const ScreenContext &context, QWidget *parent)
{
    auto *view = new ResearchHomeView(*new ResearchHomeState(context.navigator), parent);
    // The state lives exactly as long as its view.
    view->state().setParent(view);
    return view;
}
