/*
 * Keeps the fixed values a button is drawn from and derives its demi-bold font and its opacity
 * from them. It holds no button state: the caller passes enabled and pressed in.
 */
#include "BrevaneButtonStyle.h"

#include "BrevaneFont.h"

BrevaneButtonStyle::BrevaneButtonStyle(int fontPixelSize, QMargins padding, std::optional<BrevaneColorPair> fill,
                                       BrevaneColorPair labelColour, Shape shape, qreal pressedOpacity)
    : m_fontPixelSize(fontPixelSize)
    , m_padding(padding)
    , m_fill(std::move(fill))
    , m_labelColour(std::move(labelColour))
    , m_shape(shape)
    , m_pressedOpacity(pressedOpacity)
{ }

QFont BrevaneButtonStyle::font() const
{
    return BrevaneFont::system(m_fontPixelSize, QFont::DemiBold);
}

qreal BrevaneButtonStyle::opacity(bool isEnabled, bool isPressed) const
{
    if (!isEnabled)
        return 0.4;
    // The accent style, for one, drops to 0.8 while pressed.
    return isPressed ? m_pressedOpacity : 1.0;
}
