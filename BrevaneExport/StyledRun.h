#pragma once

#include "TextAttributes.h"

#include <QString>

// A piece of text with one set of attributes; a line feed inside it ends the current paragraph.
struct StyledRun
{
    QString text;
    TextAttributes attributes;

    bool operator==(const StyledRun &) const = default;
};
