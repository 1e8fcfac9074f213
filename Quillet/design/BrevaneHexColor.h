#pragma once

#include <QColor>
#include <QString>

// The one reader of stored colour texts (codes, speakers, the palette itself). Accepts "#rrggbb" or
// "rrggbb" with surrounding white space; anything else is drawn as a neutral 50 % grey, so an unreadable
// stored colour looks the same on every screen and the stored text is never "corrected".
QColor brevaneHexColor(const QString &text);

// The grey that stands in for an unreadable colour text.
QColor brevaneFallbackGrey();
