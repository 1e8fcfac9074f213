#pragma once

#include <QFont>

// Fixed pixel sizes: the shared components do not scale with a text-size setting.
class BrevaneFont
{
public:
    BrevaneFont() = delete;

    static QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont serif(int pixelSize, QFont::Weight weight = QFont::Normal);
    static QFont monospace(int pixelSize, QFont::Weight weight = QFont::Normal);
};
