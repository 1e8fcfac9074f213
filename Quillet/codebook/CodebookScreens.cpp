// This family's screens as the router builds them.
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::codebook(const ScreenContext &context, QWidget *parent)
{
    return destinationPlaceholder(context.destination, parent);
}

QWidget *ScreenFamilies::browseByCode(const ScreenContext &context, QWidget *parent)
{
    return destinationPlaceholder(context.destination, parent);
}
