#pragma once

#include <QString>

// One line of the shortcut reference: the keys or gesture as this desktop writes them, and what they do.
struct ShortcutRow
{
    QString keys;
    QString action;
};
