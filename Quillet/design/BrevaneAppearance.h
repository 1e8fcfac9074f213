#pragma once

class QPalette;

// Light or dark: the desktop's choice, read from the application palette's window colour. Widgets that
// cache a resolved colour re-read it on QEvent::ApplicationPaletteChange.
class BrevaneAppearance
{
public:
    static bool isDark();
    static bool isDark(const QPalette &palette);
};
