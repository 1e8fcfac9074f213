#pragma once

#include "BrevaneButtonStyle.h"

// A text-only action inside running content, drawn in the caller's tint.
class BrevaneInlineButtonStyle : public BrevaneButtonStyle
{
public:
    explicit BrevaneInlineButtonStyle(BrevaneColorPair tint)
        : BrevaneButtonStyle(11, QMargins(), std::nullopt, std::move(tint), Shape::none, 0.6)
    { }
};
