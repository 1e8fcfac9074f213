#pragma once

#include <QString>

// "1 excerpt", "0 excerpts", "2 linked excerpts": the noun is given in the singular and an "s" is added to
// its end for every count but one.
QString countLabel(int count, const QString &noun);
