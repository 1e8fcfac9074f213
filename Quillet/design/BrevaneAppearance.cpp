/*
 * Judges darkness from the lightness of the active window colour, below half counting as dark.
 */
#include "BrevaneAppearance.h"

#include <QGuiApplication>
#include <QPalette>

bool BrevaneAppearance::isDark()
{
    return isDark(QGuiApplication::palette());
}

bool BrevaneAppearance::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}
