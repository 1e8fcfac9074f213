#pragma once

#include "design/BrevaneColor.h"

#include <BrevaneModel/ResearchMemo.h>

// The colour a memo kind is drawn in wherever it appears: analytic accent, reflexive success, methodological soft ink.
inline const BrevaneColorPair &memoKindColour(ResearchMemo::Kind kind)
{
    switch (kind) {
    case ResearchMemo::Kind::reflexive:
        return BrevaneColor::success();
    case ResearchMemo::Kind::methodological:
        return BrevaneColor::inkSoft();
    case ResearchMemo::Kind::analytic:
        break;
    }
    return BrevaneColor::accent();
}
