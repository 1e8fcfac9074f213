#pragma once

#include "BrevaneButtonStyle.h"
#include "BrevaneColor.h"

// A secondary action: no fill, an ink outline.
class BrevaneGhostButtonStyle : public BrevaneButtonStyle
{
public:
    BrevaneGhostButtonStyle()
        : BrevaneButtonStyle(13, QMargins(12, 8, 12, 8), std::nullopt, BrevaneColor::ink(), Shape::outlined, 0.6)
    { }
};
