/*
 * Derives both pane widths afresh from the stored rail width and the total, so narrowing and then
 * widening the split brings the wanted width back.
 */
#include "BrevaneHSplitGeometry.h"

#include <algorithm>

namespace {
constexpr double dividerWidth = 1.0;
}

BrevaneHSplitGeometry::BrevaneHSplitGeometry(double railMin, double railMax, double detailMin, double initialRailWidth)
    : m_railMin(railMin)
    , m_railMax(railMax)
    , m_detailMin(detailMin)
    , m_railWidth(initialRailWidth)
{ }

double BrevaneHSplitGeometry::visibleRailWidth(double totalWidth) const
{
    const double room = totalWidth - m_detailMin - dividerWidth;
    // With rail limits 200 and 400, a detail minimum of 500 and a total of 800, room is 299, so a
    // wanted 350 shows as 299. At a total of 600 room is 99, below railMin, so the rail holds 200
    // and the detail pane gets 399.
    const double upperLimit = std::min(m_railMin <= room ? room : m_railMin, m_railMax);
    const double lowerBound = std::max(m_railWidth, m_railMin);
    return std::min(upperLimit, lowerBound);
}

double BrevaneHSplitGeometry::detailWidth(double totalWidth) const
{
    return std::max(0.0, totalWidth - visibleRailWidth(totalWidth) - dividerWidth);
}

double BrevaneHSplitGeometry::minimumTotalWidth() const
{
    return m_railMin + m_detailMin + dividerWidth;
}

void BrevaneHSplitGeometry::dragChanged(double translation, double totalWidth)
{
    // Translation counts from where the drag began, so it is added to the fixed start; adding it
    // to the running width would count earlier movement again.
    const double startWidth = m_dragStartWidth ? *m_dragStartWidth : visibleRailWidth(totalWidth);
    m_dragStartWidth = startWidth;
    m_railWidth = startWidth + translation;
}

void BrevaneHSplitGeometry::dragEnded()
{
    m_dragStartWidth.reset();
}

BrevaneHSplitGeometry::CursorChange BrevaneHSplitGeometry::setOverDivider(bool isOver)
{
    if (isOver == m_isOverDivider)
        return CursorChange::none;
    m_isOverDivider = isOver;
    return isOver ? CursorChange::push : CursorChange::pop;
}
