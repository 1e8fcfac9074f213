/*
 * Builds attribute sets by value: the modifiers return a changed copy, so calls chain, as in
 * systemFont(10).withGrey(0.45), without altering a style that is used elsewhere.
 */
#include "TextAttributes.h"

TextAttributes TextAttributes::systemFont(double pointSize)
{
    TextAttributes attributes;
    attributes.pointSize = pointSize;
    return attributes;
}

TextAttributes TextAttributes::boldSystemFont(double pointSize)
{
    TextAttributes attributes = systemFont(pointSize);
    attributes.bold = true;
    return attributes;
}

TextAttributes TextAttributes::italicSystemFont(double pointSize)
{
    TextAttributes attributes = systemFont(pointSize);
    attributes.italic = true;
    return attributes;
}

TextAttributes TextAttributes::withGrey(double level) const
{
    TextAttributes attributes = *this;
    attributes.greyLevel = level;
    return attributes;
}

TextAttributes TextAttributes::indentedForDepth(int depth) const
{
    if (depth <= 0) {
        return *this;
    }
    TextAttributes attributes = *this;
    // Replaces an indent already set instead of adding to it, so depth 3 gives 60 points.
    attributes.indentPoints = 20.0 * depth;
    return attributes;
}
