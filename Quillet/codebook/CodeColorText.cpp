/*
 * Turns a colour into the text that codes store and supplies the starting colour, keeping no
 * state.
 */
#include "CodeColorText.h"

#include <algorithm>
#include <cmath>

QString CodeColorText::hex(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    const auto component = [](float value) {
        // Clamping bounds each result to 0 to 255, two digits: 0.5 gives 127.5, then 128, printed
        // as 80.
        const double clamped = std::clamp(double(value), 0.0, 1.0);
        return int(std::round(clamped * 255.0));
    };
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor CodeColorText::defaultColor()
{
    return QColor(0x30, 0x8C, 0xC6);
}
