// This family's screens as the router builds them.
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::researchQuestions(const ScreenContext &context, QWidget *parent)
{
    return destinationPlaceholder(context.destination, parent);
}
