#pragma once

#include <QColor>
#include <QString>

// Colours as codes store them: "#" and six upper-case hexadecimal digits. Reading goes through
// brevaneHexColor(), which accepts either case.
class CodeColorText
{
public:
    CodeColorText() = delete;

    // Red, green and blue of the colour in sRGB, each rounded half away from zero; opacity is dropped.
    static QString hex(const QColor &colour);
    // The colour a new code starts with: the toolkit's standard selection blue.
    static QColor defaultColor();
};
