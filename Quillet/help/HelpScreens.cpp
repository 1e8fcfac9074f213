// This family's screens as the router builds them.
#include "PrivacyDashboardView.h"
#include "app/ProjectSession.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::privacyDashboard(const ScreenContext &context, QWidget *parent)
{
    return new PrivacyDashboardView(context.session.rootURL(), context.session.jobs(), parent);
}
