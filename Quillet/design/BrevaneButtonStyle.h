#pragma once

#include "BrevaneColorPair.h"

#include <QFont>
#include <QMargins>

#include <optional>

// How a button is drawn: font, padding, fill, label colour, outline and the opacity for its state.
// The four shared looks are the subclasses BrevanePrimaryButtonStyle, BrevaneAccentButtonStyle,
// BrevaneGhostButtonStyle and BrevaneInlineButtonStyle.
class BrevaneButtonStyle
{
public:
    enum class Shape { none, filled, outlined };

    QFont font() const;
    QMargins padding() const { return m_padding; }
    const std::optional<BrevaneColorPair> &fill() const { return m_fill; }
    const BrevaneColorPair &labelColour() const { return m_labelColour; }
    Shape shape() const { return m_shape; }
    qreal cornerRadius() const { return m_shape == Shape::none ? 0.0 : 6.0; }
    // Disabled wins over pressed: a disabled button never looks pressed.
    qreal opacity(bool isEnabled, bool isPressed) const;

    bool operator==(const BrevaneButtonStyle &) const = default;

protected:
    BrevaneButtonStyle(int fontPixelSize, QMargins padding, std::optional<BrevaneColorPair> fill,
                       BrevaneColorPair labelColour, Shape shape, qreal pressedOpacity);

private:
    int m_fontPixelSize;
    QMargins m_padding;
    std::optional<BrevaneColorPair> m_fill;
    BrevaneColorPair m_labelColour;
    Shape m_shape;
    qreal m_pressedOpacity;
};
