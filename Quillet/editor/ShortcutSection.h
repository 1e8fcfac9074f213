#pragma once

#include "ShortcutRow.h"

#include <QList>
#include <QString>

// A titled group of the shortcut reference's lines.
struct ShortcutSection
{
    QString title;
    QList<ShortcutRow> rows;
};
