#pragma once

#include "BrevaneColorPair.h"

// The fixed palette every window is drawn from. No screen builds a light/dark pair of its own.
class BrevaneColor
{
public:
    BrevaneColor() = delete;

    static const BrevaneColorPair &ink();
    static const BrevaneColorPair &inkSoft();
    static const BrevaneColorPair &inkFaint();
    static const BrevaneColorPair &paper();
    static const BrevaneColorPair &paperRaised();
    // Hairlines: a 16 % veil of ink in whichever appearance is current, not a grey of its own.
    static const BrevaneColorPair &paperLine();
    static const BrevaneColorPair &accent();
    static const BrevaneColorPair &accentSoft();
    static const BrevaneColorPair &accentInk();
    static const BrevaneColorPair &success();
    static const BrevaneColorPair &danger();
};
