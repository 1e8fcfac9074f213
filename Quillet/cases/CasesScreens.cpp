// This family's screens as the router builds them.
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::interviewProfiles(const ScreenContext &context, QWidget *parent)
{
    return destinationPlaceholder(context.destination, parent);
}

QWidget *ScreenFamilies::caseComparison(const ScreenContext &context, QWidget *parent)
{
    return destinationPlaceholder(context.destination, parent);
}
