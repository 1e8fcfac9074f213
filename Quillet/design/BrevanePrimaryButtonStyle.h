#pragma once

#include "BrevaneButtonStyle.h"
#include "BrevaneColor.h"

// The main action of a window: ink fill, paper label.
class BrevanePrimaryButtonStyle : public BrevaneButtonStyle
{
public:
    BrevanePrimaryButtonStyle()
        : BrevaneButtonStyle(13, QMargins(12, 8, 12, 8), BrevaneColor::ink(), BrevaneColor::paper(), Shape::filled, 0.8)
    { }
};
