// This family's screens as the router builds them.
#include "FindingsView.h"

#include "app/ProjectViewState.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::findings(const ScreenContext &context, QWidget *parent)
{
    // The finding another screen asked for decides the first selection; the router withdraws the request once
    // this screen is built.
    return new FindingsView(context.window, context.session, context.window.pendingFindingId(), parent);
}
