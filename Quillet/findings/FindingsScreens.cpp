// This family's screens as the router builds them.
#include "FindingsView.h"

#include "app/Navigator.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::findings(const ScreenContext &context, QWidget *parent)
{
    // The finding another screen asked for decides the first selection; the router withdraws the request once
    // this screen is built.
    return new FindingsView(context.navigator, context.session, context.navigator.pendingFindingId(), parent);
}
