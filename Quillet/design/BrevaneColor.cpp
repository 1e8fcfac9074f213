/*
 * Hands out the palette as references to shared pairs, each written as the light text and then the
 * dark one. The pairs hold texts, not resolved colours, so a change of appearance needs nothing
 * rebuilt here; callers get the new colour the next time they resolve.
 */
#include "BrevaneColor.h"

// Function-local statics: created once on first read, thread-safe, shared by every view.
const BrevaneColorPair &BrevaneColor::ink()
{
    static const BrevaneColorPair pair(QStringLiteral("#1b2a41"), QStringLiteral("#ece3d0"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::inkSoft()
{
    static const BrevaneColorPair pair(QStringLiteral("#4c5a72"), QStringLiteral("#b9ad95"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::inkFaint()
{
    static const BrevaneColorPair pair(QStringLiteral("#7c879c"), QStringLiteral("#8a8067"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::paper()
{
    static const BrevaneColorPair pair(QStringLiteral("#f8f2e4"), QStringLiteral("#14181f"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::paperRaised()
{
    static const BrevaneColorPair pair(QStringLiteral("#efe6d2"), QStringLiteral("#1c212b"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::paperLine()
{
    // Taken from ink, so a change to ink carries over to the hairlines. Calling ink() builds it if
    // need be, whichever of the two is asked for first.
    static const BrevaneColorPair pair = ink().withOpacity(0.16);
    return pair;
}

const BrevaneColorPair &BrevaneColor::accent()
{
    static const BrevaneColorPair pair(QStringLiteral("#9c4221"), QStringLiteral("#e0975f"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::accentSoft()
{
    static const BrevaneColorPair pair(QStringLiteral("#c1673a"), QStringLiteral("#f0b483"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::accentInk()
{
    // Runs opposite to ink, pale in light and near black in dark, because it is read on the accent
    // fill, which is itself the paler one in dark.
    static const BrevaneColorPair pair(QStringLiteral("#fff8ee"), QStringLiteral("#1b120a"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::success()
{
    static const BrevaneColorPair pair(QStringLiteral("#3f6b4f"), QStringLiteral("#7fae8e"));
    return pair;
}

const BrevaneColorPair &BrevaneColor::danger()
{
    static const BrevaneColorPair pair(QStringLiteral("#a13b3b"), QStringLiteral("#d17a7a"));
    return pair;
}
