/*
 * Parses the chosen text afresh on each resolution, so nothing is cached that a change of
 * appearance would leave stale.
 */
#include "BrevaneColorPair.h"

#include "BrevaneAppearance.h"
#include "BrevaneHexColor.h"

#include <utility>

BrevaneColorPair::BrevaneColorPair(QString light, QString dark, qreal opacity)
    : m_light(std::move(light))
    , m_dark(std::move(dark))
    , m_opacity(opacity)
{ }

QColor BrevaneColorPair::resolved(bool dark) const
{
    QColor colour = brevaneHexColor(dark ? m_dark : m_light);
    colour.setAlphaF(float(colour.alphaF() * m_opacity));
    return colour;
}

QColor BrevaneColorPair::current() const
{
    return resolved(BrevaneAppearance::isDark());
}

BrevaneColorPair BrevaneColorPair::withOpacity(qreal opacity) const
{
    // Opacities multiply: half of a 0.16 pair is 0.08.
    return BrevaneColorPair(m_light, m_dark, m_opacity * opacity);
}
