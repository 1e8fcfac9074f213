// This family's screens as the router builds them.
#include "app/ScreenFamilies.h"

#include "ExportsView.h"

#include "app/ProjectSession.h"

QWidget *ScreenFamilies::exports(const ScreenContext &context, QWidget *parent)
{
    return new ExportsView(context.session, parent);
}
