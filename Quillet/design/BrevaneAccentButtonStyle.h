#pragma once

#include "BrevaneButtonStyle.h"
#include "BrevaneColor.h"

// An emphasised action: accent fill with its own label colour.
class BrevaneAccentButtonStyle : public BrevaneButtonStyle
{
public:
    BrevaneAccentButtonStyle()
        : BrevaneButtonStyle(13, QMargins(12, 8, 12, 8), BrevaneColor::accent(), BrevaneColor::accentInk(),
                             Shape::filled, 0.8)
    { }
};
